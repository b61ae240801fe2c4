#include "update/update_files.h"

#include <sodium.h>

#include "base/path_rules.h"
#include "platform/file_io.h"

namespace kestrum {
namespace {

Status checked(std::error_code error, std::string_view op, const std::string& path) {
  if (error) return fail(Error::system(op, path, error));
  return {};
}

Result<intptr_t> opened(std::error_code error, fileio::NativeFile file, std::string_view op,
                        const std::string& path) {
  if (error) return fail(Error::system(op, path, error));
  return file;
}

Status writeAll(intptr_t handle, std::string_view data, const std::string& path) {
  return checked(fileio::writeAll(handle, data), "write", path);
}

Status closeFile(intptr_t handle, const std::string& path) {
  return checked(fileio::close(handle), "close", path);
}

}  // namespace

Result<std::unique_ptr<NewFile>> NewFile::create(const std::string& path, bool executable) {
  fileio::NativeFile file = 0;
  const std::error_code error = fileio::createExclusive(
      toFsPath(path), file, executable ? fileio::Runnable::byOwner : fileio::Runnable::no);
  KESTRUM_TRY_ASSIGN(const intptr_t handle, opened(error, file, "create", path));
  return std::unique_ptr<NewFile>(new NewFile(path, handle));
}

NewFile::~NewFile() { (void)close(); }

Status NewFile::write(std::string_view data) { return writeAll(handle_, data, path_); }

Status NewFile::flush() { return checked(fileio::flush(handle_), "flush", path_); }

Status NewFile::close() {
  if (!open_) return {};
  open_ = false;
  return closeFile(handle_, path_);
}

Result<std::unique_ptr<OpenedFile>> OpenedFile::open(const std::string& path) {
  fileio::NativeFile file = 0;
  const std::error_code error = fileio::openForReading(toFsPath(path), file);
  KESTRUM_TRY_ASSIGN(const intptr_t handle, opened(error, file, "open", path));
  return std::unique_ptr<OpenedFile>(new OpenedFile(path, handle));
}

OpenedFile::~OpenedFile() { (void)close(); }

Result<size_t> OpenedFile::read(std::span<char> buffer) {
  size_t got = 0;
  KESTRUM_TRY(checked(fileio::readSome(handle_, buffer, got), "read", path_));
  return got;
}

Status OpenedFile::close() {
  if (!open_) return {};
  open_ = false;
  return closeFile(handle_, path_);
}

Status writePrivateFile(const std::string& path, std::string_view data) {
  fileio::NativeFile file = 0;
  const std::error_code error = fileio::createOrTruncate(toFsPath(path), file);
  KESTRUM_TRY_ASSIGN(const intptr_t handle, opened(error, file, "create", path));
  Status written = writeAll(handle, data, path);
  Status closed = closeFile(handle, path);
  if (!written && !closed) return fail(Error::join(written.error(), closed.error()));
  if (!written) return written;
  return closed;
}

Result<std::string> readUpdateFile(const std::string& path) {
  KESTRUM_TRY_ASSIGN(auto file, OpenedFile::open(path));
  std::string content;
  char buffer[16384];
  for (;;) {
    KESTRUM_TRY_ASSIGN(const size_t n, file->read(buffer));
    if (n == 0) break;
    content.append(buffer, n);
  }
  KESTRUM_TRY(file->close());
  return content;
}

Status removeUpdateFile(const std::string& path) {
  return checked(fileio::removeFile(toFsPath(path)), "remove", path);
}

Status removeEmptyUpdateFolder(const std::string& path) {
  return checked(fileio::removeEmptyDir(toFsPath(path)), "remove folder", path);
}

Result<std::string> makeStagingFolder(const std::string& parent) {
  if (sodium_init() < 0) return fail("random numbers are not available");
  for (;;) {
    const std::string path =
        joinPath(parent, std::string(kStagingPrefix) + std::to_string(randombytes_random()));
    const std::error_code made = fileio::makeDir(toFsPath(path));
    if (!made) return path;
    if (made != std::errc::file_exists) return fail(Error::system("create folder", path, made));
  }
}

std::string parentFolder(const std::string& path) {
  return fromFsPath(toFsPath(path).parent_path());
}

std::string lastElement(const std::string& path) {
  return fromFsPath(toFsPath(path).filename());
}

}  // namespace kestrum
