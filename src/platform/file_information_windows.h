// The size and modification time that GetFileInformationByHandle reports,
// in the form the portable code keeps them (FileStatus, the cleanup's
// FileFacts).
#pragma once

#include <windows.h>

#include <cstdint>

namespace kestrum {

// FILETIME counts 100 ns steps from 1601-01-01; this many lie before 1970.
inline constexpr int64_t kFiletimeAt1970 = 116444736000000000;

// The file's size in bytes.
inline int64_t fileSizeOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) |
                              info.nFileSizeLow);
}

// The last write time in nanoseconds since 1970 (negative before).
inline int64_t modifiedNsOf(const BY_HANDLE_FILE_INFORMATION& info) {
  const int64_t ticks =
      static_cast<int64_t>((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                           info.ftLastWriteTime.dwLowDateTime);
  return (ticks - kFiletimeAt1970) * 100;
}

}  // namespace kestrum
