#include <windows.h>

#include <algorithm>
#include <limits>
#include <system_error>

#include "base/path_rules.h"
#include "platform/owner_file.h"

namespace kestrum {
namespace {

// The codes callers test for become their generic counterparts, as the
// Linux side reports them; the rest keep the system's own message.
std::error_code lastError() {
  const DWORD code = ::GetLastError();
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED:
      return std::make_error_code(std::errc::permission_denied);
    default:
      return std::error_code(static_cast<int>(code), std::system_category());
  }
}

}  // namespace

// Windows has no mode bits: a file under the user's own folders is private
// to the user already, and a chosen save location keeps its folder's rights.
Status writeOwnerFile(const std::string& path, std::string_view content) {
  const std::filesystem::path p = toFsPath(path);
  const HANDLE h = ::CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(Error::system("write", path, lastError()));
  std::error_code error;
  while (!content.empty()) {
    const DWORD chunk = static_cast<DWORD>(
        std::min<size_t>(content.size(), std::numeric_limits<DWORD>::max() / 2));
    DWORD written = 0;
    if (!::WriteFile(h, content.data(), chunk, &written, nullptr)) {
      error = lastError();
      break;
    }
    content.remove_prefix(written);
  }
  if (!::CloseHandle(h) && !error) error = lastError();
  if (error) return fail(Error::system("write", path, error));
  return {};
}

}  // namespace kestrum
