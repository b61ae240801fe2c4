// Field paths: where in an entity's tree of fields a value belongs, and the
// Huffman-coded operations that move from one path to the next.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "parser/bit_reader.h"
#include "parser/field_path_ops.h"

namespace dem {

inline constexpr int kMaxFieldPathDepth = 7;

struct FieldPath {
  std::array<int32_t, kMaxFieldPathDepth> v{};
  int len = 1;  // number of components in use; starts as [-1]

  int32_t& last() { return v[len - 1]; }
  int32_t last() const { return v[len - 1]; }
  bool operator==(const FieldPath& o) const {
    if (len != o.len) return false;
    for (int i = 0; i < len; ++i)
      if (v[i] != o.v[i]) return false;
    return true;
  }
};

// The Huffman code of one operation: `bits` read first-bit-first.
struct FieldPathCode {
  uint32_t bits = 0;   // first bit read is bit 0
  int length = 0;
};

// The code of every operation, built from kFieldPathOps.
const std::array<FieldPathCode, 40>& fieldPathCodes();

// The decoding table: indexed by the next kFieldPathShortBits bits of the
// stream, each entry is (op << 8 | code length). Codes longer than that
// (rare operations, about 2 in 10,000 in real demos) have entry 0 and are
// found by longFieldPathCode from the full kFieldPathCodeBits-bit window; a
// table for every 17-bit window would hold 256 KB for them.
inline constexpr int kFieldPathCodeBits = 17;
inline constexpr int kFieldPathShortBits = 12;
const uint16_t* fieldPathDecodeTable();
uint16_t longFieldPathCode(uint32_t window);

// Reads one Huffman-coded operation.
inline FieldPathOp readFieldPathOp(BitReader& r, const uint16_t* table = fieldPathDecodeTable()) {
  uint16_t e = table[r.peek(kFieldPathShortBits)];
  if (e == 0) [[unlikely]] e = longFieldPathCode(r.peek(kFieldPathCodeBits));
  r.skip(e & 0xFF);
  return static_cast<FieldPathOp>(e >> 8);
}

// Applies one operation (reading its operands). False when the path would
// grow past kMaxFieldPathDepth or pop more than it has, which only happens
// on corrupt data; other nonsense (negative components) fails on lookup.
bool applyFieldPathOp(FieldPathOp op, FieldPath& fp, BitReader& r);

}  // namespace dem
