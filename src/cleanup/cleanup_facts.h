// What a status query of one folder entry tells the cleanup, and the test
// of whether two such answers describe the same unchanged file.
#pragma once

#include <cstdint>
#include <string>

namespace kestrum {

enum class FileKind { regular, folder, link, device, other };

// Which file an entry is, whatever its name: the device and inode on Linux,
// the volume serial number and the 64-bit file index on Windows.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;

  bool operator==(const FileIdentity&) const = default;
};

struct FileFacts {
  std::string name;        // the entry's name in its folder ("." for the folder)
  int64_t size = 0;        // bytes
  int64_t modifiedNs = 0;  // last modification, ns since 1970-01-01 UTC
  FileKind kind = FileKind::other;  // a link is a link: final links are never followed
  FileIdentity identity;
};

// Yes only when `fresh` is a regular file with the identity, size and
// modification time of `earlier`.
bool sameCleanupFile(const FileFacts& earlier, const FileFacts& fresh);

}  // namespace kestrum
