/*
 * Packs values into a growing byte vector, least significant bit first, with bits_ counting every
 * bit written. Every encoder here goes through write, including bit-vars, varints, zig-zag,
 * strings and appending another writer. Nothing is byte-aligned: bytes and varints land at
 * whatever bit offset the stream has reached.
 */
#include "bit_writer.h"

#include <cstring>

namespace demowriter {

void BitWriter::write(uint32_t value, int n) {
  for (int i = 0; i < n; ++i) {
    // A fresh zero byte is added whenever the bit count reaches a multiple of 8.
    if ((bits_ & 7) == 0) data_.push_back(0);
    if ((value >> i) & 1u) data_.back() |= static_cast<uint8_t>(1u << (bits_ & 7));
    ++bits_;
  }
}

void BitWriter::writeFloat(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  write(u, 32);
}

void BitWriter::writeUBitVar(uint32_t v) {
  // The low 4 bits go first; bits 4-5 of the first 6 select how many follow.
  if (v < 16) {
    write(v, 6);
  } else if (v < (1u << 8)) {
    write((v & 0x0F) | 0x10, 6);
    write(v >> 4, 4);
  } else if (v < (1u << 12)) {
    write((v & 0x0F) | 0x20, 6);
    write(v >> 4, 8);
  } else {
    write((v & 0x0F) | 0x30, 6);
    write(v >> 4, 28);
  }
}

void BitWriter::writeUBitVarFP(uint32_t v) {
  // Read bit by bit, the prefixes are 1, 01, 001, 0001 and 0000, each followed by a value field of
  // 2, 4, 10, 17 or 31 bits.
  if (v < (1u << 2)) {
    writeBit(true);
    write(v, 2);
  } else if (v < (1u << 4)) {
    write(0b10, 2);
    write(v, 4);
  } else if (v < (1u << 10)) {
    write(0b100, 3);
    write(v, 10);
  } else if (v < (1u << 17)) {
    write(0b1000, 4);
    write(v, 17);
  } else {
    write(0, 4);
    write(v, 31);
  }
}

void BitWriter::writeVarUint32(uint32_t v) { writeVarUint64(v); }

void BitWriter::writeVarUint64(uint64_t v) {
  do {
    uint32_t b = v & 0x7F;
    v >>= 7;
    // Each byte carries 7 bits, and the high bit is set while more bytes follow. For example, 300
    // becomes 0xAC then 0x02.
    write(b | (v ? 0x80u : 0u), 8);
  } while (v);
}

void BitWriter::writeVarInt32(int32_t v) {
  // Zig-zag maps small magnitudes to small codes: 0 to 0, -1 to 1, 1 to 2, -2 to 3.
  uint32_t u = (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31);
  writeVarUint32(u);
}

void BitWriter::writeBytes(std::string_view bytes) {
  for (unsigned char c : bytes) write(c, 8);
}

void BitWriter::writeCString(std::string_view s) {
  writeBytes(s);
  write(0, 8);
}

void BitWriter::append(const BitWriter& other) {
  size_t full = other.bits_ / 8;
  for (size_t i = 0; i < full; ++i) write(other.data_[i], 8);
  // Only the used bits of the other writer's last byte are copied, so its zero padding never
  // enters this stream.
  if (size_t rest = other.bits_ & 7) write(other.data_[full], static_cast<int>(rest));
}

}  // namespace demowriter
