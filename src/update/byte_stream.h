// Streams of bytes for copying a release executable without holding it in
// memory: an HTTP body or a file on one side, a file or nothing on the other.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "base/error.h"

namespace kestrum {

class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Reads up to buffer.size() bytes; 0 means the stream has ended.
  virtual Result<size_t> read(std::span<char> buffer) = 0;
};

class ByteWriter {
 public:
  virtual ~ByteWriter() = default;
  // Writes all of `data` or fails.
  virtual Status write(std::string_view data) = 0;
};

// A target that drops what it is given: the installer's second check of a
// staged executable only needs the digest.
class DiscardWriter final : public ByteWriter {
 public:
  Status write(std::string_view) override { return {}; }
};

}  // namespace kestrum
