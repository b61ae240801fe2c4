#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/regular_file.h"

namespace kestrum {

Result<RegularFile> openRegularFile(const std::string& path) {
  if (path.find('\0') != std::string::npos) {
    return fail(Error::system("open", path, std::make_error_code(std::errc::invalid_argument)));
  }
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(Error::system("open", path, {errno, std::generic_category()}));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int err = errno;
    ::close(fd);
    return fail(Error::system("open", path, {err, std::generic_category()}));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    if (S_ISDIR(info.st_mode)) {
      return fail(Error::system("open", path, std::make_error_code(std::errc::is_a_directory)));
    }
    return fail("open " + path + ": not a regular file");
  }
  // Reads of a regular file never wait anyway; the flag goes for clarity.
  (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return RegularFile{fd, static_cast<uint64_t>(info.st_size)};
}

void closeRegularFile(const RegularFile& file) { (void)::close(file.descriptor); }

}  // namespace kestrum
