#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "json/private_file.h"

namespace kestrum::privatefile {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

}  // namespace

std::error_code createExclusive(const std::filesystem::path& path, NativeFile& file) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return lastError();
  file = fd;
  return {};
}

std::error_code writeAll(NativeFile file, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(static_cast<int>(file), data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return lastError();
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

std::error_code flush(NativeFile file) {
  while (::fsync(static_cast<int>(file)) != 0) {
    if (errno != EINTR) return lastError();
  }
  return {};
}

std::error_code replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return lastError();
  return {};
}

std::error_code replaceDurably(const std::filesystem::path& from,
                               const std::filesystem::path& to) {
  if (const std::error_code error = replace(from, to)) return error;
  // The new name lives in the folder's own data, which needs its own flush.
  std::filesystem::path folder = to.parent_path();
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    (void)flush(fd);
    ::close(fd);
  }
  return {};
}

std::error_code close(NativeFile file) {
  // No retry on EINTR: on Linux the descriptor is released regardless.
  if (::close(static_cast<int>(file)) != 0) return lastError();
  return {};
}

std::error_code readAll(const std::filesystem::path& path, std::string& content,
                        uint64_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return lastError();
  std::error_code error;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) {
    if (static_cast<uint64_t>(info.st_size) > maxBytes) {
      ::close(fd);
      return std::make_error_code(std::errc::file_too_large);
    }
    content.reserve(static_cast<size_t>(info.st_size));
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = lastError();
      break;
    }
    if (n == 0) break;
    // The file may grow while it is read, or report no size at all.
    if (content.size() + static_cast<size_t>(n) > maxBytes) {
      error = std::make_error_code(std::errc::file_too_large);
      break;
    }
    content.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return error;
}

std::error_code makeDir(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0700) != 0) return lastError();
  return {};
}

}  // namespace kestrum::privatefile
