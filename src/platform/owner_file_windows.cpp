#include <windows.h>

#include <algorithm>
#include <limits>
#include <system_error>

#include "base/path_rules.h"
#include "platform/owner_file.h"
#include "platform/system_error_windows.h"

namespace kestrum {
namespace {

std::error_code lastError() { return lastWindowsError(); }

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
