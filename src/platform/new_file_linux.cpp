#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "platform/new_file.h"

namespace kestrum::fileio {

std::error_code createNew(const std::filesystem::path& path, NativeFile& file) {
  // O_EXCL alone already refuses a link at the name; O_NOFOLLOW says so.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return {errno, std::generic_category()};
  file = fd;
  return {};
}

std::error_code moveToNewName(const std::filesystem::path& from, const std::filesystem::path& to) {
  // renameat2 never follows a link at the target and, with NOREPLACE,
  // fails when any name is there.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    return {errno, std::generic_category()};
  }
  return {};
}

}  // namespace kestrum::fileio
