#include "update/update_files.h"

#include <sodium.h>

#include "base/path_rules.h"

namespace kestrum {

Result<std::unique_ptr<NewFile>> NewFile::create(const std::string& path, bool executable) {
  KESTRUM_TRY_ASSIGN(const intptr_t handle, updatefiles::createNew(path, executable));
  return std::unique_ptr<NewFile>(new NewFile(path, handle));
}

NewFile::~NewFile() { (void)close(); }

Status NewFile::write(std::string_view data) { return updatefiles::writeAll(handle_, data, path_); }

Status NewFile::flush() { return updatefiles::flush(handle_, path_); }

Status NewFile::close() {
  if (!open_) return {};
  open_ = false;
  return updatefiles::close(handle_, path_);
}

Result<std::unique_ptr<OpenedFile>> OpenedFile::open(const std::string& path) {
  KESTRUM_TRY_ASSIGN(const intptr_t handle, updatefiles::openForReading(path));
  return std::unique_ptr<OpenedFile>(new OpenedFile(path, handle));
}

OpenedFile::~OpenedFile() { (void)close(); }

Result<size_t> OpenedFile::read(std::span<char> buffer) {
  return updatefiles::readSome(handle_, buffer, path_);
}

Status OpenedFile::close() {
  if (!open_) return {};
  open_ = false;
  return updatefiles::close(handle_, path_);
}

Status writePrivateFile(const std::string& path, std::string_view data) {
  KESTRUM_TRY_ASSIGN(const intptr_t handle, updatefiles::createOrTruncate(path));
  Status written = updatefiles::writeAll(handle, data, path);
  Status closed = updatefiles::close(handle, path);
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

Status removeUpdateFile(const std::string& path) { return updatefiles::removeFile(path); }

Result<std::string> makeStagingFolder(const std::string& parent) {
  if (sodium_init() < 0) return fail("random numbers are not available");
  for (;;) {
    const std::string path =
        joinPath(parent, std::string(stagingPrefix) + std::to_string(randombytes_random()));
    Status made = updatefiles::makeFolder(path);
    if (made) return path;
    if (!made.error().is(std::errc::file_exists)) return fail(made.error());
  }
}

Result<std::string> ownExecutablePath() { return updatefiles::executablePath(); }

std::string parentFolder(const std::string& path) {
  return fromFsPath(toFsPath(path).parent_path());
}

std::string lastElement(const std::string& path) {
  return fromFsPath(toFsPath(path).filename());
}

}  // namespace kestrum
