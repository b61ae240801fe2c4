#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "base/path_rules.h"
#include "platform/regular_file.h"

namespace kestrum {

Result<RegularFile> openRegularFile(const std::string& path) {
  if (path.find('\0') != std::string::npos) {
    return fail(Error::system("open", path, std::make_error_code(std::errc::invalid_argument)));
  }
  const std::filesystem::path native = toFsPath(path);
  const int fd = ::_wopen(native.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    // The C runtime refuses a folder with "access denied"; say what it is.
    const int err = errno;
    std::error_code probe;
    if (std::filesystem::is_directory(native, probe)) {
      return fail(Error::system("open", path, std::make_error_code(std::errc::is_a_directory)));
    }
    return fail(Error::system("open", path, {err, std::generic_category()}));
  }
  struct _stat64 info {};
  if (::_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
    ::_close(fd);
    return fail("open " + path + ": not a regular file");
  }
  return RegularFile{fd, static_cast<uint64_t>(info.st_size)};
}

void closeRegularFile(const RegularFile& file) { (void)::_close(file.descriptor); }

}  // namespace kestrum
