#include "desktop/instance_lock_linux.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "desktop/window_messages.h"

namespace kestrum {

std::string instanceLockPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/cs2-kestrum.lock";
  std::error_code ec;
  std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (ec) temp = "/tmp";
  return (temp / ("cs2-kestrum-" + std::to_string(::getuid()) + ".lock")).string();
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

Status InstanceLock::take() {
  const std::string path = instanceLockPath();
  // A shared temporary folder: never follow a link someone else put there,
  // and never lock a file another user owns.
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    return fail(Error::system("open", path, std::error_code(errno, std::generic_category())));
  }
  struct stat status {};
  if (::fstat(fd_, &status) != 0 || status.st_uid != ::getuid()) {
    return fail(Error::system("open", path, std::make_error_code(std::errc::permission_denied)));
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return fail(std::string(kAlreadyOpen));
    return fail(Error::system("lock", path, std::error_code(errno, std::generic_category())));
  }
  return {};
}

}  // namespace kestrum
