#include <windows.h>

#include "platform/own_executable.h"
#include "platform/system_error_windows.h"
#include "platform/wide_text_windows.h"

namespace kestrum {

Result<std::string> ownExecutablePath() {
  // The buffer grows until the whole path fits: a truncated result is never
  // read (Wine does not terminate it).
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return fail(Error::system("find the program's path", "", lastWindowsError()));
    if (n < buffer.size()) {
      buffer.resize(n);
      return utf8FromWide(buffer);
    }
    if (buffer.size() >= 32768) return fail("find the program's path: the path is too long");
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace kestrum
