// Files of the update: the staging folder beside the executable, the staged
// executables and manifest, and the removal of all of it. Paths are UTF-8.
// The system calls are the file unit's (platform/file_io.h); failures name
// the operation and the path.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/own_executable.h"
#include "update/byte_stream.h"

namespace kestrum {

// The staging folder's name starts with this, followed by random digits.
inline constexpr std::string_view kStagingPrefix = ".kestrum-update-";

// A file created new for writing; owner-only where the system has such
// permissions (and, for `executable`, runnable by the owner). Destroying it
// closes it silently: call close() to hear about lost data.
class NewFile final : public ByteWriter {
 public:
  // Fails with the system's error when the name exists already.
  static Result<std::unique_ptr<NewFile>> create(const std::string& path, bool executable);
  ~NewFile() override;
  Status write(std::string_view data) override;
  // Pushes the written data to the disk.
  Status flush();
  // Closes the file; only the first call does anything.
  Status close();

 private:
  NewFile(std::string path, intptr_t handle) : path_(std::move(path)), handle_(handle) {}
  std::string path_;
  intptr_t handle_;
  bool open_ = true;
};

// A file opened for reading.
class OpenedFile final : public ByteReader {
 public:
  static Result<std::unique_ptr<OpenedFile>> open(const std::string& path);
  ~OpenedFile() override;
  Result<size_t> read(std::span<char> buffer) override;
  Status close();

 private:
  OpenedFile(std::string path, intptr_t handle) : path_(std::move(path)), handle_(handle) {}
  std::string path_;
  intptr_t handle_;
  bool open_ = true;
};

// Writes `data` to `path`, creating the file (owner read and write only) or
// emptying it first.
Status writePrivateFile(const std::string& path, std::string_view data);

// The whole content of the file at `path`.
Result<std::string> readUpdateFile(const std::string& path);

// Removes one file; an error whose isNotFound() is true when it was not
// there.
Status removeUpdateFile(const std::string& path);

// Creates a new owner-only folder ".kestrum-update-<random 32-bit number>"
// in `parent`, drawing another number while the name is taken. Answers its
// path.
Result<std::string> makeStagingFolder(const std::string& parent);

// The folder part and the last element of a path, by the native rules.
std::string parentFolder(const std::string& path);
std::string lastElement(const std::string& path);

// Removes one empty folder.
Status removeEmptyUpdateFolder(const std::string& path);

}  // namespace kestrum
