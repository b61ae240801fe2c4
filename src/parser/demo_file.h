// The framing of a .dem file: the 16-byte header, then commands of
// (command, tick, size, payload). Reads one command at a time into buffers
// it reuses, so memory stays bounded by the largest command, never by the
// file. Every size is checked against the file's remaining length and a cap
// before anything is allocated for it.
#pragma once

#include <cstdint>
#include <fstream>
#include <istream>
#include <memory>
#include <streambuf>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

namespace dem {

// Largest payload (stored or decompressed) a single command may have.
inline constexpr uint64_t kMaxCommandBytes = 64ull << 20;
// Largest buffer for compressed bytes kept between commands.
inline constexpr size_t kKeptReadBytes = 64 << 10;

struct Command {
  uint32_t type = 0;        // command number without the compression flag
  uint32_t tick = 0;        // 0xFFFFFFFF during sign-on
  std::span<const uint8_t> payload;  // decompressed; valid until the next call
};

class DemoFile {
 public:
  // Opens the file; the error is the system's.
  kestrum::Status open(const std::string& path);
  // Reads a demo held in memory (tests, fuzzing); `bytes` must outlive this.
  void openMemory(std::span<const uint8_t> bytes);
  // Reads the 16-byte header and checks the magic.
  kestrum::Status checkMagic();

  // Reads the next command. Returns false at the end of the file. Commands
  // whose type `wanted` rejects are skipped without reading their payload.
  // With `into`, the payload is appended there (and stays valid until that
  // buffer next grows or changes) instead of kept in the reader's buffers.
  template <class Wanted>
  kestrum::Result<bool> next(Command& cmd, Wanted&& wanted, std::vector<uint8_t>* into = nullptr) {
    if (!readHeader(cmd)) return headerResult();
    if (!wanted(cmd.type)) {
      KESTRUM_TRY(skipPayload());
      cmd.payload = {};
      return true;
    }
    KESTRUM_TRY(readPayload(cmd, into));
    return true;
  }

  uint64_t fileSize() const { return size_; }
  uint64_t offset() const { return pos_; }

 private:
  bool readHeader(Command& cmd);
  kestrum::Result<bool> headerResult();
  kestrum::Status skipPayload();
  kestrum::Status readPayload(Command& cmd, std::vector<uint8_t>* into);
  bool readVarint(uint32_t& out);

  // Serves a memory buffer to the same reading code as a file.
  struct MemoryBuffer : std::streambuf {
    MemoryBuffer(std::span<const uint8_t> bytes);
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
  };

  std::unique_ptr<std::streambuf> buffer_;
  std::unique_ptr<std::istream> ownedStream_;
  std::istream* in_ = nullptr;
  uint64_t size_ = 0;
  uint64_t pos_ = 0;
  uint64_t pendingSize_ = 0;
  bool compressed_ = false;
  bool eof_ = false;         // the file ended cleanly between commands
  std::string headerError_;  // why the last command header could not be read
  std::vector<uint8_t> raw_;
  std::vector<uint8_t> inflated_;
};

}  // namespace dem
