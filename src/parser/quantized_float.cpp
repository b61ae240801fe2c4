#include "parser/quantized_float.h"

#include <cmath>
#include <initializer_list>

namespace dem {

float QuantizedFloat::quantize(float v) const {
  if (v < low) return low;
  if (v > high) return high;
  float scaled = (v - low) * highLowMul;
  if (!(scaled >= 0.0f && scaled < 4294967296.0f)) return v;  // only with corrupt ranges
  auto i = static_cast<uint32_t>(scaled);
  return low + (high - low) * (static_cast<float>(i) * decMul);
}

QuantizedFloat QuantizedFloat::make(int bits, int32_t rawFlags, float low, float high) {
  QuantizedFloat q;
  q.bits = bits;
  q.low = low;
  q.high = high;
  uint32_t f = static_cast<uint32_t>(rawFlags) & (kRoundDown | kRoundUp | kEncodeZero | kEncodeIntegers);
  if (f != 0) {
    if ((low == 0.0f && (f & kRoundDown)) || (high == 0.0f && (f & kRoundUp))) f &= ~kEncodeZero;
    if (low == 0.0f && (f & kEncodeZero)) { f |= kRoundDown; f &= ~kEncodeZero; }
    if (high == 0.0f && (f & kEncodeZero)) { f |= kRoundUp; f &= ~kEncodeZero; }
    if (low > 0.0f || high < 0.0f) f &= ~kEncodeZero;
    if (f & kEncodeIntegers) f &= ~(kRoundUp | kRoundDown | kEncodeZero);
    // Both roundings at once cannot be encoded; keep round-down.
    if ((f & kRoundDown) && (f & kRoundUp)) f &= ~kRoundUp;
  }
  q.flags = f;
  uint32_t steps = 1u << bits;
  if (f & kRoundDown) {
    float offset = (q.high - q.low) / static_cast<float>(steps);
    q.high -= offset;
  } else if (f & kRoundUp) {
    float offset = (q.high - q.low) / static_cast<float>(steps);
    q.low += offset;
  }
  if (f & kEncodeIntegers) {
    float delta = q.high - q.low;
    if (delta < 1.0f) delta = 1.0f;
    double exponent = std::ceil(std::log2(static_cast<double>(delta)));
    if (!(exponent < 31)) exponent = 31;  // a range this wide is corrupt data
    uint32_t range2 = 1u << static_cast<int>(exponent);
    while (q.bits < 31 && (1u << q.bits) <= range2) ++q.bits;
    steps = 1u << q.bits;
    float offset = static_cast<float>(range2) / static_cast<float>(steps);
    q.high = q.low + static_cast<float>(range2) - offset;
  }
  uint32_t maxQ = (1u << q.bits) - 1;
  float range = q.high - q.low;
  float maxF = static_cast<float>(maxQ);
  q.highLowMul = std::fabs(range) <= 0.0f ? maxF : maxF / range;
  if (q.highLowMul * range > maxF) {
    for (float m : {0.9999f, 0.99f, 0.9f, 0.8f, 0.7f}) {
      q.highLowMul = maxF / range * m;
      if (q.highLowMul * range <= maxF) break;
    }
  }
  q.decMul = 1.0f / static_cast<float>(steps - 1);
  if ((q.flags & kRoundDown) && q.quantize(q.low) == q.low) q.flags &= ~kRoundDown;
  if ((q.flags & kRoundUp) && q.quantize(q.high) == q.high) q.flags &= ~kRoundUp;
  if ((q.flags & kEncodeZero) && q.quantize(0.0f) == 0.0f) q.flags &= ~kEncodeZero;
  return q;
}

}  // namespace dem
