// A zero-copy reader of the protobuf wire format: walks the fields of one
// message in place. Only the wire types demos use (varint, 64-bit,
// length-delimited, 32-bit) are accepted; groups or a field that runs past
// the end stop the walk and set error(). Views returned by bytes() and str()
// point into the caller's buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace dem {

class ProtoReader {
 public:
  ProtoReader() = default;
  explicit ProtoReader(std::span<const uint8_t> data) : p_(data.data()), end_(data.data() + data.size()) {}

  // Moves to the next field. False at the end of the message or on error.
  bool next() {
    if (p_ >= end_ || error_) return false;
    uint64_t key;
    if (!readVarint(key)) return fail();
    field_ = static_cast<uint32_t>(key >> 3);
    wire_ = static_cast<int>(key & 7);
    switch (wire_) {
      case 0:
        if (!readVarint(value_)) return fail();
        return true;
      case 1:
        if (end_ - p_ < 8) return fail();
        std::memcpy(&value_, p_, 8);
        p_ += 8;
        return true;
      case 5: {
        if (end_ - p_ < 4) return fail();
        uint32_t v;
        std::memcpy(&v, p_, 4);
        value_ = v;
        p_ += 4;
        return true;
      }
      case 2: {
        uint64_t len;
        if (!readVarint(len) || len > static_cast<uint64_t>(end_ - p_)) return fail();
        bytes_ = {p_, static_cast<size_t>(len)};
        p_ += len;
        return true;
      }
      default:
        return fail();
    }
  }

  bool error() const { return error_; }
  uint32_t field() const { return field_; }
  int wireType() const { return wire_; }

  uint64_t u64() const { return value_; }
  uint32_t u32() const { return static_cast<uint32_t>(value_); }
  // int32 fields: negative values arrive as 10-byte varints, truncated here.
  int32_t i32() const { return static_cast<int32_t>(value_); }
  int32_t s32() const {
    uint32_t u = static_cast<uint32_t>(value_);
    return static_cast<int32_t>((u >> 1) ^ (0u - (u & 1)));
  }
  bool boolean() const { return value_ != 0; }
  float f32() const {
    uint32_t u = static_cast<uint32_t>(value_);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
  }
  std::span<const uint8_t> bytes() const { return wire_ == 2 ? bytes_ : std::span<const uint8_t>{}; }
  std::string_view str() const {
    auto b = bytes();
    return {reinterpret_cast<const char*>(b.data()), b.size()};
  }
  ProtoReader message() const { return ProtoReader(bytes()); }

  // Calls fn(value) for each varint of a repeated field, packed or not.
  template <class Fn>
  bool forEachVarint(Fn&& fn) const {
    if (wire_ == 0) {
      fn(value_);
      return true;
    }
    if (wire_ != 2) return false;
    const uint8_t* p = bytes_.data();
    const uint8_t* end = p + bytes_.size();
    while (p < end) {
      uint64_t v;
      if (!decodeVarint(p, end, v)) return false;
      fn(v);
    }
    return true;
  }

  static bool decodeVarint(const uint8_t*& p, const uint8_t* end, uint64_t& out) {
    uint64_t result = 0;
    for (int shift = 0; shift < 70; shift += 7) {
      if (p >= end) return false;
      uint8_t b = *p++;
      result |= static_cast<uint64_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) {
        out = result;
        return true;
      }
    }
    return false;
  }

 private:
  bool readVarint(uint64_t& out) { return decodeVarint(p_, end_, out); }
  bool fail() {
    error_ = true;
    return false;
  }

  const uint8_t* p_ = nullptr;
  const uint8_t* end_ = nullptr;
  uint32_t field_ = 0;
  int wire_ = 0;
  uint64_t value_ = 0;
  std::span<const uint8_t> bytes_;
  bool error_ = false;
};

}  // namespace dem
