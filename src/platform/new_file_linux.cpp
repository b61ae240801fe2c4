#include <errno.h>
#include <fcntl.h>
#include <stdio.h>

#include "platform/new_file.h"

namespace kestrum::fileio {

std::error_code createNew(const std::filesystem::path& path, NativeFile& file) {
  // O_CREAT|O_EXCL, which createExclusive opens with, fails on a link at
  // the name, even one to nothing.
  return createExclusive(path, file);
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
