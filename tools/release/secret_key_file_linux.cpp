#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sodium.h>

#include "platform/file_io.h"
#include "secret_key_file.h"

namespace kestrum::release {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

// Holds a key file's text and wipes it when done.
struct WipedText {
  std::string text;
  ~WipedText() { sodium_memzero(text.data(), text.size()); }
};

}  // namespace

Status writeSecretKeyFile(const std::string& path, const SigningKey& key) {
  fileio::NativeFile file = 0;
  if (std::error_code ec = fileio::createExclusive(path, file)) {
    if (ec == std::errc::file_exists) return fail(path + " уже существует; ключ не перезаписывается");
    return fail(Error::system("create", path, ec));
  }
  WipedText text{keyFileText(key)};
  std::error_code ec = fileio::writeAll(file, text.text);
  if (!ec) ec = fileio::flush(file);
  if (std::error_code closed = fileio::close(file); closed && !ec) ec = closed;
  if (ec) {
    fileio::removeFile(path);
    return fail(Error::system("write", path, ec));
  }
  return {};
}

Result<SigningKey> readSecretKeyFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(Error::system("open", path, lastError()));
  // The mode of the file opened, not of whatever the name meant a moment ago.
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    const std::error_code ec = lastError();
    close(fd);
    return fail(Error::system("stat", path, ec));
  }
  if (!S_ISREG(status.st_mode)) {
    close(fd);
    return fail(path + ": это не файл ключа");
  }
  if ((status.st_mode & 077) != 0) {
    close(fd);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return fail("файл ключа " + path + " доступен не только владельцу (права " + mode +
                "); оставь доступ владельцу: chmod 600 " + path);
  }
  WipedText text;
  char buffer[256];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const std::error_code ec = lastError();
      close(fd);
      sodium_memzero(buffer, sizeof buffer);
      return fail(Error::system("read", path, ec));
    }
    if (got == 0 || text.text.size() > 4096) break;
    text.text.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  sodium_memzero(buffer, sizeof buffer);
  Result<SigningKey> key = parseKeyFileText(text.text);
  if (!key) return fail(Error::wrap(path + ": %w", key.error()));
  return key;
}

}  // namespace kestrum::release
