// Opening a file for reading only when it is a regular file. The open never
// waits (a FIFO would hold a plain open until a writer came, forever), and
// the check is made on the open file, not on its name, so that a name
// swapped between an earlier look and the open leads nowhere else.
#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"

namespace kestrum {

// A C runtime descriptor open for reading, in binary mode, and the file's
// size when it was opened. The caller closes the descriptor.
struct RegularFile {
  int descriptor = -1;
  uint64_t size = 0;
};

// Opens `path` (UTF-8). Fails with the system's error, with errc::is_a_directory
// for a folder, and with "open <path>: not a regular file" for anything else
// that is not a regular file (a FIFO, a device, a socket).
Result<RegularFile> openRegularFile(const std::string& path);

// Closes a descriptor openRegularFile gave that nothing else has taken over.
void closeRegularFile(const RegularFile& file);

}  // namespace kestrum
