// The few file-system questions the demo library asks that std::filesystem
// answers badly on one platform or the other: a file's status through links
// with a modification time in nanoseconds (libstdc++ on Windows keeps whole
// seconds only), and a path with its symbolic links resolved (libstdc++ on
// Windows does not follow links in canonical()). Implemented per platform in
// file_status_linux.cpp and file_status_windows.cpp.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>

#include "base/error.h"

namespace kestrum {

struct FileStatus {
  bool regular = false;  // a plain file: not a folder, device, pipe or socket
  int64_t size = 0;      // bytes
  int64_t modifiedNs = 0;  // last modification, ns since 1970-01-01 UTC
  int64_t names = 1;       // hard links to the file, this one included
};

// The status of the file `path` names (UTF-8), following links. An error
// when it does not exist or cannot be examined.
Result<FileStatus> statFollowingLinks(const std::string& path);

// Examines files of one folder by their names, the folder looked up once:
// on Linux each status then walks one name instead of the whole path, which
// is most of its cost when a folder holds thousands of demos. Elsewhere, or
// when the folder cannot be opened, it examines the joined path instead.
// One thread at a time.
class FolderFiles {
 public:
  explicit FolderFiles(const std::string& folder);
  ~FolderFiles();
  FolderFiles(const FolderFiles&) = delete;
  FolderFiles& operator=(const FolderFiles&) = delete;

  // statFollowingLinks(`path`), where `path` is the folder and `name` (an
  // entry of it, no separator) joined.
  Result<FileStatus> statFollowingLinks(const std::string& name, const std::string& path) const;

 private:
  intptr_t folder_ = -1;  // Linux: an O_PATH descriptor of the folder, or -1
};

// `path` (UTF-8) with every symbolic link in it resolved, absolute. The
// path must exist; the system's error otherwise.
Result<std::string> resolveLinks(const std::string& path);

}  // namespace kestrum
