#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_io.h"

namespace kestrum::fileio {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

std::error_code openFile(const std::filesystem::path& path, int flags, mode_t mode, NativeFile& file) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  if (fd < 0) return lastError();
  file = fd;
  return {};
}

}  // namespace

std::error_code createExclusive(const std::filesystem::path& path, NativeFile& file,
                                Runnable runnable) {
  return openFile(path, O_WRONLY | O_CREAT | O_EXCL, runnable == Runnable::byOwner ? 0700 : 0600,
                  file);
}

std::error_code createOrTruncate(const std::filesystem::path& path, NativeFile& file) {
  NativeFile opened = 0;
  if (const std::error_code error = openFile(path, O_WRONLY | O_CREAT | O_TRUNC, 0600, opened)) {
    return error;
  }
  // The mode given to open() applies only to a new file.
  if (::fchmod(static_cast<int>(opened), 0600) != 0) {
    const std::error_code error = lastError();
    ::close(static_cast<int>(opened));
    return error;
  }
  file = opened;
  return {};
}

std::error_code openForReading(const std::filesystem::path& path, NativeFile& file) {
  return openFile(path, O_RDONLY, 0, file);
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

std::error_code readSome(NativeFile file, std::span<char> buffer, size_t& got) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(file), buffer.data(), buffer.size());
    if (n >= 0) {
      got = static_cast<size_t>(n);
      return {};
    }
    if (errno != EINTR) return lastError();
  }
}

std::error_code flush(NativeFile file) {
  while (::fsync(static_cast<int>(file)) != 0) {
    if (errno != EINTR) return lastError();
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

std::error_code makeDir(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0700) != 0) return lastError();
  return {};
}

std::error_code removeFile(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return lastError();
  return {};
}

std::error_code removeEmptyDir(const std::filesystem::path& path) {
  if (::rmdir(path.c_str()) != 0) return lastError();
  return {};
}

std::error_code touch(const std::filesystem::path& path) {
  // Both times null: the access time and the modification time become now.
  if (::utimensat(AT_FDCWD, path.c_str(), nullptr, 0) != 0) return lastError();
  return {};
}

}  // namespace kestrum::fileio
