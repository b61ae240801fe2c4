#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "desktop/instance_lock.h"
#include "desktop/window_messages.h"

namespace kestrum {

InstanceLock::~InstanceLock() {
  if (file_ >= 0) ::close(static_cast<int>(file_));
}

Result<std::unique_ptr<InstanceLock>> InstanceLock::forDataFolder(const std::string& dataFolder) {
  const std::string path = (std::filesystem::path(dataFolder) / kFileName).string();
  std::unique_ptr<InstanceLock> lock(new InstanceLock);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return fail(Error::system("open", path, std::error_code(errno, std::generic_category())));
  lock->file_ = fd;
  // A -data folder may be one that others can write: a lock file they made
  // there is theirs to hold or delete, so it is not ours to lock.
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
    return fail(Error::system("open", path, std::make_error_code(std::errc::permission_denied)));
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return fail(Message::AlreadyOpen);
    return fail(Error::system("lock", path, std::error_code(errno, std::generic_category())));
  }
  return lock;
}

// The data folder's lock is the only one: a window per data folder.
Result<std::unique_ptr<InstanceLock>> InstanceLock::forWindow() {
  return std::unique_ptr<InstanceLock>(new InstanceLock);
}

}  // namespace kestrum
