// Reads a buffer as a stream of bits, least significant bit of each byte
// first. Reads past the end yield zeros and set a sticky overflow flag, so a
// decoding loop only has to test overflowed() once per iteration; the
// buffer is never read outside its bounds. Keeps a pointer into the caller's
// buffer, which must outlive the reader. Allocates nothing.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dem {

class BitReader {
 public:
  BitReader() = default;
  BitReader(const uint8_t* data, size_t size) : data_(data), size_(size), bits_(size * 8) {}

  // Past sizeBits() once the reader overflowed.
  size_t position() const { return pos_; }
  size_t sizeBits() const { return bits_; }
  size_t bitsLeft() const { return pos_ >= bits_ ? 0 : bits_ - pos_; }
  // The position only grows, so this stays set.
  bool overflowed() const { return pos_ > bits_; }

  // Up to 32 bits without consuming them.
  uint32_t peek(int n) const {
    return static_cast<uint32_t>(window() & mask(n));
  }

  // Up to 32 bits at bit position `at` (at most sizeBits()), zeros past the
  // end; the reader does not move.
  uint32_t peekAt(size_t at, int n) const {
    return static_cast<uint32_t>((load64(at >> 3) >> (at & 7)) & mask(n));
  }

  // n in 0..32.
  uint32_t read(int n) {
    uint32_t v = peek(n);
    skip(static_cast<size_t>(n));
    return v;
  }

  bool readBit() { return read(1) != 0; }

  // No test here: skips and reads are the innermost steps of the entity
  // loop, and a position past the end reads as zeros anyway. n is at most
  // 2^35 (a message's bytes), so the position cannot wrap.
  void skip(size_t n) { pos_ += n; }

  uint64_t readU64() {
    uint64_t lo = read(32);
    uint64_t hi = read(32);
    return lo | (hi << 32);
  }

  float readFloat() {
    uint32_t u = read(32);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
  }

  // Message types, entity index deltas, polymorphic indices.
  uint32_t readUBitVar() {
    uint32_t v = read(6);
    switch (v & 0x30) {
      case 0x10: return (v & 0x0F) | (read(4) << 4);
      case 0x20: return (v & 0x0F) | (read(8) << 4);
      case 0x30: return (v & 0x0F) | (read(28) << 4);
      default: return v;
    }
  }

  // The variant used inside field-path operations: a unary prefix of up to
  // four bits picks 2, 4, 10, 17 or 31 value bits. At most 35 bits, so one
  // 57-bit window holds the whole thing.
  uint32_t readUBitVarFP() {
    uint64_t w = window();
    int prefix = 1, width = 31;
    if (w & 1) width = 2;
    else if (w & 2) prefix = 2, width = 4;
    else if (w & 4) prefix = 3, width = 10;
    else if (w & 8) prefix = 4, width = 17;
    else prefix = 4;
    skip(static_cast<size_t>(prefix + width));
    return static_cast<uint32_t>((w >> prefix) & mask(width));
  }

  // Most entity values are varints, so the whole varint (at most five
  // bytes) comes from one load; past the end the bytes read as zero, which
  // ends it exactly where byte-by-byte reads would.
  uint32_t readVarUint32() {
    uint64_t word = window();
    uint32_t result = 0;
    int bytes = 0;
    while (bytes < 5) {
      auto b = static_cast<uint32_t>(word >> (8 * bytes)) & 0xFF;
      result |= (b & 0x7F) << (7 * bytes);
      ++bytes;
      if ((b & 0x80) == 0) break;
    }
    skip(static_cast<size_t>(8 * bytes));
    return result;
  }

  // Advances past a varuint32 without assembling it: the first byte whose
  // top bit is clear ends it, five bytes at most.
  void skipVarUint32() {
    uint64_t ends = ~window() & 0x8080808080ull;
    skip(ends ? static_cast<size_t>(std::countr_zero(ends) + 1) : 40);
  }

  uint64_t readVarUint64() {
    uint64_t result = 0;
    for (int shift = 0; shift < 70; shift += 7) {
      uint64_t b = read(8);
      result |= (b & 0x7F) << shift;
      if ((b & 0x80) == 0) break;
    }
    return result;
  }

  int32_t readVarInt32() {
    uint32_t u = readVarUint32();
    return static_cast<int32_t>((u >> 1) ^ (0u - (u & 1)));
  }

  // Copies n bytes (any alignment) to out; `out` may be null when n is 0
  // (the data of an empty vector).
  void readBytes(uint8_t* out, size_t n) {
    if (n == 0) return;
    if ((pos_ & 7) == 0 && n * 8 <= bitsLeft()) {
      std::memcpy(out, data_ + (pos_ >> 3), n);
      pos_ += n * 8;
      return;
    }
    if (n * 8 > bitsLeft()) {
      for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(read(8));
      return;
    }
    // Whole message bodies are copied this way; two neighbouring bytes make
    // each output byte, which is far cheaper than n separate reads.
    const uint8_t* src = data_ + (pos_ >> 3);
    unsigned shift = pos_ & 7;
    size_t whole = n;
    // The byte after the last one is only read when it exists.
    if ((pos_ >> 3) + n >= size_) --whole;
    for (size_t i = 0; i < whole; ++i)
      out[i] = static_cast<uint8_t>((src[i] >> shift) | (src[i + 1] << (8 - shift)));
    pos_ += whole * 8;
    if (whole < n) out[whole] = static_cast<uint8_t>(read(8));
  }

  // A pointer to n whole bytes when the reader is byte aligned, else null.
  const uint8_t* alignedBytes(size_t n) {
    if ((pos_ & 7) != 0 || n * 8 > bitsLeft()) return nullptr;
    const uint8_t* p = data_ + (pos_ >> 3);
    pos_ += n * 8;
    return p;
  }

 private:
  static uint64_t mask(int n) { return n >= 64 ? ~0ull : (1ull << n) - 1; }

  // The next 57 bits or more (zeros past the end), without consuming them.
  uint64_t window() const { return load64(pos_ >> 3) >> (pos_ & 7); }

  uint64_t load64(size_t byte) const {
    uint64_t word = 0;
    if (byte + 8 <= size_) {
      std::memcpy(&word, data_ + byte, 8);  // little-endian targets only
      return word;
    }
    for (size_t i = 0; i < 8 && byte + i < size_; ++i)
      word |= static_cast<uint64_t>(data_[byte + i]) << (8 * i);
    return word;
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t bits_ = 0;
  size_t pos_ = 0;
};

}  // namespace dem
