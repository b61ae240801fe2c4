// An open folder that confines every name given to it to that folder: names
// are single path elements resolved relative to the folder's own handle,
// never through a final link, so that neither "..", an absolute path nor a
// link can lead a query or a removal outside it. Implemented in
// cleanup_folder_linux.cpp (openat/fstatat/unlinkat on an O_DIRECTORY
// descriptor) and cleanup_folder_windows.cpp (files opened relative to the
// folder handle, facts from the file's own handle).
//
// One object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "cleanup/cleanup_facts.h"

namespace kestrum {

struct FolderEntry {
  std::string name;
  FileKind kind = FileKind::other;  // as the listing reports it, links not followed
};

class CleanupFolder {
 public:
  // Opens the folder at `path` (UTF-8); the system's error when it cannot.
  static Result<CleanupFolder> open(const std::string& path);

  CleanupFolder(CleanupFolder&& other) noexcept;
  CleanupFolder& operator=(CleanupFolder&&) = delete;
  CleanupFolder(const CleanupFolder&) = delete;
  ~CleanupFolder();

  // The folder's entries other than "." and "..", sorted by name in
  // ascending byte order.
  Result<std::vector<FolderEntry>> entries() const;

  // The facts of the entry `name`, or of the folder itself for ".".
  Result<FileFacts> facts(const std::string& name) const;

  // Removes the entry `expected.name` when it is still the file `expected`
  // describes (sameCleanupFile); a changed file is not removed and fails.
  // Where the system allows (Windows), the check and the removal go through
  // one handle of the file.
  Status removeSame(const FileFacts& expected) const;

 private:
  explicit CleanupFolder(intptr_t handle, std::string path)
      : handle_(handle), path_(std::move(path)) {}

  intptr_t handle_;   // a descriptor, or a HANDLE's bits; -1 once moved from
  std::string path_;  // for messages only
};

// True when `name` is one element that stays inside its folder: not empty,
// not "." or "..", and without a separator (or, on Windows, a ':' that
// would name a stream or a drive).
bool confinedName(std::string_view name);

}  // namespace kestrum
