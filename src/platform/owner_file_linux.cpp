#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "platform/owner_file.h"

namespace kestrum {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

std::error_code writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return lastError();
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

}  // namespace

Status writeOwnerFile(const std::string& path, std::string_view content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return fail(Error::system("write", path, lastError()));
  // The mode given to open() applies only to a new file.
  std::error_code error;
  if (::fchmod(fd, 0600) != 0) error = lastError();
  if (!error) error = writeAll(fd, content);
  if (::close(fd) != 0 && !error) error = lastError();
  if (error) return fail(Error::system("write", path, error));
  return {};
}

}  // namespace kestrum
