#include <windows.h>

#include <algorithm>

#include "platform/child_process.h"
#include "platform/command_line_windows.h"
#include "platform/system_error_windows.h"
#include "platform/wide_text_windows.h"

namespace kestrum {
namespace {

using Clock = std::chrono::steady_clock;
constexpr DWORD kPollMs = 50;

// Reads what the pipe holds now, without waiting for more.
void drain(HANDLE pipe, std::string& output) {
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available == 0) return;
    char buffer[4096];
    DWORD got = 0;
    if (!ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr) || got == 0) return;
    keepChildOutput(output, buffer, got);
  }
}

}  // namespace

Result<ChildOutcome> runChild(const ChildRun& run) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  if (!CreatePipe(&reader, &writer, &inheritable, 0)) {
    return fail(Error::system("start", run.program, lastWindowsError()));
  }
  SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
  HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                               OPEN_EXISTING, 0, nullptr);

  // Only the pipe and the null device reach the child, whatever else the
  // program holds open as inheritable.
  HANDLE inherited[2] = {writer, nothing};
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> attributes(size);
  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof info;
  info.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
  const bool listed =
      InitializeProcThreadAttributeList(info.lpAttributeList, 1, 0, &size) &&
      UpdateProcThreadAttribute(info.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                nothing != INVALID_HANDLE_VALUE ? sizeof inherited : sizeof(HANDLE),
                                nullptr, nullptr);
  info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  info.StartupInfo.hStdInput = nothing != INVALID_HANDLE_VALUE ? nothing : nullptr;
  info.StartupInfo.hStdOutput = writer;
  info.StartupInfo.hStdError = writer;

  std::wstring line = windowsCommandLine(run.program, run.args);
  const std::wstring program = wideFromUtf8(run.program);
  PROCESS_INFORMATION process{};
  // CREATE_NO_WINDOW: a console program started from a windowed one would
  // otherwise get a console window of its own.
  const BOOL started =
      listed && CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                               CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                               &info.StartupInfo, &process);
  const std::error_code startError = started ? std::error_code() : lastWindowsError();
  if (listed) DeleteProcThreadAttributeList(info.lpAttributeList);
  CloseHandle(writer);
  if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
  if (!started) {
    CloseHandle(reader);
    return fail(Error::system("start", run.program, startError));
  }
  CloseHandle(process.hThread);

  ChildOutcome outcome;
  const Clock::time_point deadline = Clock::now() + run.timeLimit;
  for (;;) {
    drain(reader, outcome.output);
    if (WaitForSingleObject(process.hProcess, kPollMs) == WAIT_OBJECT_0) break;
    const bool stop = run.stopped && run.stopped();
    if (stop || Clock::now() >= deadline) {
      outcome.stopped = stop;
      outcome.timedOut = !stop;
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, INFINITE);
      CloseHandle(process.hProcess);
      CloseHandle(reader);
      return outcome;
    }
  }
  drain(reader, outcome.output);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  outcome.exitCode = static_cast<int>(code);
  CloseHandle(process.hProcess);
  CloseHandle(reader);
  return outcome;
}

}  // namespace kestrum
