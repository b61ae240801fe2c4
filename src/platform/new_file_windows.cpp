#include <windows.h>

#include "platform/new_file.h"
#include "platform/system_error_windows.h"

namespace kestrum::fileio {

std::error_code createNew(const std::filesystem::path& path, NativeFile& file) {
  if (path.native().find(L'\0') != std::wstring::npos) {
    return std::make_error_code(std::errc::invalid_argument);
  }
  // FILE_FLAG_OPEN_REPARSE_POINT makes CreateFileW act on a link itself,
  // so a link at the name, even one to nothing, is a name taken.
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return lastWindowsError();
  file = reinterpret_cast<NativeFile>(h);
  return {};
}

std::error_code moveToNewName(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the target name
  // exists, a link included.
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return lastWindowsError();
  return {};
}

}  // namespace kestrum::fileio
