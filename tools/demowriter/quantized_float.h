// Encoder for quantized floats (CNetworkedQuantizedFloat and float32 fields
// with a bit count). The set-up repeats the reader's flag pruning exactly,
// since which flag bits are on the wire depends on it.
#pragma once

#include <cstdint>

#include "bit_writer.h"

namespace demowriter {

class QuantizedFloat {
 public:
  QuantizedFloat(int bits, int32_t flags, float low, float high);

  void write(BitWriter& w, float value) const;
  // The value a reader gets back for `value`.
  float roundTrip(float value) const;

  int bits() const { return bits_; }
  uint32_t flags() const { return flags_; }

 private:
  uint32_t quantize(float value) const;

  int bits_;
  uint32_t flags_;
  float low_, high_;
  float highLowMul_ = 0, decMul_ = 0;
};

}  // namespace demowriter
