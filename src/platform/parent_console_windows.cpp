#include "platform/parent_console.h"

#include <windows.h>

namespace kestrum {
namespace {

bool valid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// Redirected for certain: a file or a pipe.
bool fileOrPipe(HANDLE handle) {
  if (!valid(handle)) return false;
  const DWORD type = GetFileType(handle);
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

// A stream that stays as the parent gave it: anything but a console (NUL
// too). Asked once attached, so that a handle of the parent's console that
// came by inheritance counts as the console it is.
bool keeps(HANDLE handle) {
  DWORD mode = 0;
  return valid(handle) && !GetConsoleMode(handle, &mode);
}

}  // namespace

void useParentConsole() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (fileOrPipe(out) && fileOrPipe(err)) return;
  // Fails when the parent has no console (Explorer, a service) or has ended:
  // the streams then stay as they are. A process that has a console already
  // (Wine gives one to a windowed child of a console program) is refused
  // with ERROR_ACCESS_DENIED and writes to that one.
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return;
  // GetConsoleMode, which the writer uses to tell a console from a file,
  // needs read access as well as write access.
  const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return;
  // Both are set, whatever the attach did to the standard handles: a
  // redirected stream keeps its own.
  SetStdHandle(STD_OUTPUT_HANDLE, keeps(out) ? out : console);
  SetStdHandle(STD_ERROR_HANDLE, keeps(err) ? err : console);
}

}  // namespace kestrum
