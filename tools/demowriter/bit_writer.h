// Writes a stream of bits, least significant bit of each byte first: the
// exact inverse of the parser's bit reader. Used for packet message streams,
// entity data and string-table entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace demowriter {

class BitWriter {
 public:
  // n in 0..32; bit 0 of `value` is written first.
  void write(uint32_t value, int n);
  void writeBit(bool b) { write(b ? 1 : 0, 1); }
  void writeU64(uint64_t v) {
    write(static_cast<uint32_t>(v), 32);
    write(static_cast<uint32_t>(v >> 32), 32);
  }
  void writeFloat(float f);

  // Message types, entity index deltas, polymorphic indices.
  void writeUBitVar(uint32_t v);
  // The variant used inside field-path operations.
  void writeUBitVarFP(uint32_t v);
  void writeVarUint32(uint32_t v);
  void writeVarUint64(uint64_t v);
  void writeVarInt32(int32_t v);  // zig-zag
  void writeBytes(std::string_view bytes);
  void writeCString(std::string_view s);  // bytes then a 0 byte
  // Appends another writer's bits.
  void append(const BitWriter& other);

  size_t sizeBits() const { return bits_; }
  // The bytes written so far; the last byte is padded with zero bits.
  const std::vector<uint8_t>& bytes() const { return data_; }
  std::string str() const { return std::string(data_.begin(), data_.end()); }

 private:
  std::vector<uint8_t> data_;
  size_t bits_ = 0;
};

}  // namespace demowriter
