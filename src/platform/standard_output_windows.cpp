// The streams are written through their system handles, not the C runtime's
// FILE streams: a windowed program's runtime binds those at start-up, so a
// console attached later (parent_console.h) would never reach them, and its
// text mode would turn each line feed into two bytes.
#include "platform/standard_output.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/system_error_windows.h"
#include "platform/wide_text_windows.h"

namespace kestrum {
namespace {

// A console takes each write through a shared heap and fails one larger
// than that heap holds (ERROR_NOT_ENOUGH_MEMORY); older consoles kept it at
// 64 KB.
constexpr std::size_t kConsoleChunk = 8192;

Status writeConsole(HANDLE console, std::string_view name, std::string_view text) {
  const std::wstring wide = wideFromUtf8(text);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    std::size_t n = std::min(rest.size(), kConsoleChunk);
    // A surrogate pair is never split between two writes.
    if (n < rest.size() && rest[n - 1] >= 0xD800 && rest[n - 1] <= 0xDBFF) --n;
    DWORD written = 0;
    if (!WriteConsoleW(console, rest.data(), static_cast<DWORD>(n), &written, nullptr) || written == 0) {
      return fail(Error::system("write", name, lastWindowsError()));
    }
    rest.remove_prefix(written);
  }
  return {};
}

Status writeFile(HANDLE file, std::string_view name, std::string_view text) {
  while (!text.empty()) {
    const DWORD n = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, text.data(), n, &written, nullptr) || written == 0) {
      return fail(Error::system("write", name, lastWindowsError()));
    }
    text.remove_prefix(written);
  }
  return {};
}

Status writeStream(DWORD which, std::string_view name, std::string_view text) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return {};
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) return writeConsole(handle, name, text);
  // WriteFile keeps nothing back: once it returns, the bytes are the file's
  // or the pipe's.
  return writeFile(handle, name, text);
}

}  // namespace

Status writeStandardOutput(std::string_view text) {
  return writeStream(STD_OUTPUT_HANDLE, "standard output", text);
}

Status writeStandardError(std::string_view text) {
  return writeStream(STD_ERROR_HANDLE, "standard error", text);
}

}  // namespace kestrum
