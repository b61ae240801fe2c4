// The few file-system questions the demo library asks that std::filesystem
// answers badly on one platform or the other: a file's status through links
// with a modification time in nanoseconds (libstdc++ on Windows keeps whole
// seconds only), and a path with its symbolic links resolved (libstdc++ on
// Windows does not follow links in canonical()). Implemented per platform in
// file_status_linux.cpp and file_status_windows.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"

namespace kestrum {

struct FileStatus {
  bool regular = false;  // a plain file: not a folder, device, pipe or socket
  int64_t size = 0;      // bytes
  int64_t modifiedNs = 0;  // last modification, ns since 1970-01-01 UTC
};

// The status of the file `path` names (UTF-8), following links. An error
// when it does not exist or cannot be examined.
Result<FileStatus> statFollowingLinks(const std::string& path);

// `path` (UTF-8) with every symbolic link in it resolved, absolute. The
// path must exist; the system's error otherwise.
Result<std::string> resolveLinks(const std::string& path);

}  // namespace kestrum
