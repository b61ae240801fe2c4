// The game's quantized float: a value in [low, high] sent in `bits` bits,
// with flags that reserve one-bit shortcuts for low, high and zero. The
// set-up mirrors the encoder in 32-bit float arithmetic, because it decides
// which shortcut bits are read.
#pragma once

#include <cstdint>

#include "parser/bit_reader.h"

namespace dem {

struct QuantizedFloat {
  static constexpr uint32_t kRoundDown = 1;
  static constexpr uint32_t kRoundUp = 2;
  static constexpr uint32_t kEncodeZero = 4;
  static constexpr uint32_t kEncodeIntegers = 8;

  int bits = 0;
  uint32_t flags = 0;
  float low = 0;
  float high = 1;
  float highLowMul = 0;
  float decMul = 0;

  // bits in 1..31. Flags outside the four above are ignored.
  static QuantizedFloat make(int bits, int32_t flags, float low, float high);

  float decode(BitReader& r) const {
    if ((flags & kRoundDown) && r.readBit()) return low;
    if ((flags & kRoundUp) && r.readBit()) return high;
    if ((flags & kEncodeZero) && r.readBit()) return 0.0f;
    return low + (high - low) * static_cast<float>(r.read(bits)) * decMul;
  }

  // Advances past a value as decode() would.
  void skip(BitReader& r) const {
    if ((flags & kRoundDown) && r.readBit()) return;
    if ((flags & kRoundUp) && r.readBit()) return;
    if ((flags & kEncodeZero) && r.readBit()) return;
    r.skip(static_cast<size_t>(bits));
  }

 private:
  float quantize(float v) const;
};

}  // namespace dem
