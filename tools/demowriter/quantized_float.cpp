/*
 * Encodes floats as fixed-width integers over a low-to-high range. The constructor prunes the flag
 * bits and shifts the range the way decoding does. write and roundTrip both depend on the
 * resulting flags_, low_, high_ and multipliers. write emits one bit per remaining flag, then the
 * bits_-wide integer unless a flag bit already carried the value.
 */
#include "quantized_float.h"

#include <cmath>

namespace demowriter {

namespace {
constexpr uint32_t kRoundDown = 1, kRoundUp = 2, kEncodeZero = 4, kEncodeIntegers = 8;
}

QuantizedFloat::QuantizedFloat(int bits, int32_t flags, float low, float high)
    : bits_(bits), flags_(static_cast<uint32_t>(flags)), low_(low), high_(high) {
  uint32_t& f = flags_;
  if (f != 0) {
    if ((low_ == 0.0f && (f & kRoundDown)) || (high_ == 0.0f && (f & kRoundUp))) f &= ~kEncodeZero;
    if (low_ == 0.0f && (f & kEncodeZero)) {
      f |= kRoundDown;
      f &= ~kEncodeZero;
    }
    if (high_ == 0.0f && (f & kEncodeZero)) {
      f |= kRoundUp;
      f &= ~kEncodeZero;
    }
    if (low_ > 0.0f || high_ < 0.0f) f &= ~kEncodeZero;
    if (f & kEncodeIntegers) f &= ~(kRoundUp | kRoundDown | kEncodeZero);
  }
  // Round-down trims one step off the top and round-up trims one off the bottom. For 15 bits over
  // 0 to 1024 with round-down, the step is 1024/32768 = 0.03125, so high becomes 1023.96875.
  uint64_t steps = 1ull << bits_;
  if (f & kRoundDown) {
    float offset = (high_ - low_) / static_cast<float>(steps);
    high_ -= offset;
  } else if (f & kRoundUp) {
    float offset = (high_ - low_) / static_cast<float>(steps);
    low_ += offset;
  }
  // For integer encoding the span is raised to a power of two, and bits_ grows until 2^bits
  // exceeds it. high then becomes low plus that span minus one step.
  if (f & kEncodeIntegers) {
    float delta = high_ - low_;
    if (delta < 1.0f) delta = 1.0f;
    double range2 = std::exp2(std::ceil(std::log2(static_cast<double>(delta))));
    while (static_cast<double>(1ull << bits_) <= range2) ++bits_;
    steps = 1ull << bits_;
    float offset = static_cast<float>(range2) / static_cast<float>(steps);
    high_ = low_ + static_cast<float>(range2) - offset;
  }
  float maxq = bits_ == 32 ? static_cast<float>(0xFFFFFFFEu) : static_cast<float>((1ull << bits_) - 1);
  float range = high_ - low_;
  highLowMul_ = std::fabs(range) <= 0.0f ? maxq : maxq / range;
  // Float rounding can make the multiplier overshoot maxq, so it is scaled by successively smaller
  // factors until the product fits.
  if (highLowMul_ * range > maxq) {
    for (float m : {0.9999f, 0.99f, 0.9f, 0.8f, 0.7f}) {
      highLowMul_ = maxq / range * m;
      if (highLowMul_ * range <= maxq) break;
    }
  }
  decMul_ = 1.0f / static_cast<float>(steps - 1);
  auto onGrid = [&](float v) {
    if (v < low_ || v > high_) return false;
    uint32_t i = static_cast<uint32_t>((v - low_) * highLowMul_);
    return low_ + (high_ - low_) * (static_cast<float>(i) * decMul_) == v;
  };
  // A special-case flag is dropped when its value already lands exactly on the quantized grid,
  // since the plain integer then reproduces it. In the 0-to-1024 round-down case, low 0 is on the
  // grid, so the flag is cleared while the trimmed high stays.
  if ((f & kRoundDown) && onGrid(low_)) f &= ~kRoundDown;
  if ((f & kRoundUp) && onGrid(high_)) f &= ~kRoundUp;
  if ((f & kEncodeZero) && onGrid(0.0f)) f &= ~kEncodeZero;
}

uint32_t QuantizedFloat::quantize(float value) const {
  if (value <= low_) return 0;
  uint32_t maxq = bits_ == 32 ? 0xFFFFFFFEu : static_cast<uint32_t>((1ull << bits_) - 1);
  if (value >= high_) return maxq;
  // Rounds to the nearest step; values at or beyond either end were already clamped to 0 or maxq
  // above.
  double i = std::round((static_cast<double>(value) - low_) / (static_cast<double>(high_) - low_) * maxq);
  return i >= maxq ? maxq : static_cast<uint32_t>(i);
}

void QuantizedFloat::write(BitWriter& w, float value) const {
  if (flags_ & kRoundDown) {
    w.writeBit(value <= low_);
    if (value <= low_) return;
  }
  if (flags_ & kRoundUp) {
    w.writeBit(value >= high_);
    if (value >= high_) return;
  }
  if (flags_ & kEncodeZero) {
    w.writeBit(value == 0.0f);
    if (value == 0.0f) return;
  }
  w.write(quantize(value), bits_);
}

float QuantizedFloat::roundTrip(float value) const {
  if ((flags_ & kRoundDown) && value <= low_) return low_;
  if ((flags_ & kRoundUp) && value >= high_) return high_;
  if ((flags_ & kEncodeZero) && value == 0.0f) return 0.0f;
  return low_ + (high_ - low_) * static_cast<float>(quantize(value)) * decMul_;
}

}  // namespace demowriter
