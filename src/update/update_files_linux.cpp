#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "update/update_files.h"

namespace kestrum::updatefiles {
namespace {

Error systemError(std::string_view op, const std::string& path) {
  return Error::system(op, path, std::error_code(errno, std::generic_category()));
}

}  // namespace

Result<intptr_t> createNew(const std::string& path, bool executable) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, executable ? 0700 : 0600);
  if (fd < 0) return fail(systemError("create", path));
  return fd;
}

Result<intptr_t> createOrTruncate(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return fail(systemError("create", path));
  return fd;
}

Result<intptr_t> openForReading(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(systemError("open", path));
  return fd;
}

Status writeAll(intptr_t handle, std::string_view data, const std::string& path) {
  while (!data.empty()) {
    const ssize_t n = ::write(static_cast<int>(handle), data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(systemError("write", path));
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

Result<size_t> readSome(intptr_t handle, std::span<char> buffer, const std::string& path) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(handle), buffer.data(), buffer.size());
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return fail(systemError("read", path));
  }
}

Status flush(intptr_t handle, const std::string& path) {
  if (::fsync(static_cast<int>(handle)) != 0) return fail(systemError("flush", path));
  return {};
}

Status close(intptr_t handle, const std::string& path) {
  // No retry on EINTR: the descriptor is released regardless.
  if (::close(static_cast<int>(handle)) != 0) return fail(systemError("close", path));
  return {};
}

Status makeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0) return fail(systemError("create folder", path));
  return {};
}

Status removeFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return fail(systemError("remove", path));
  return {};
}

Status removeEmptyFolder(const std::string& path) {
  if (::rmdir(path.c_str()) != 0) return fail(systemError("remove folder", path));
  return {};
}

Result<std::string> executablePath() {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return fail(systemError("find the program's path", "/proc/self/exe"));
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace kestrum::updatefiles
