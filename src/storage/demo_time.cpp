#include "storage/demo_time.h"

#include <cmath>
#include <cstdio>

namespace kestrum {

std::string demoTime(int64_t tick, double rate) {
  const double exact = static_cast<double>(tick) * 1000.0 / rate;
  // Converting a value outside int64_t is undefined; such a time cannot be
  // shown anyway.
  const bool representable = std::isfinite(exact) && std::fabs(exact) < 9.2e18;
  const int64_t ms = representable ? static_cast<int64_t>(exact) : 0;
  char text[64];
  std::snprintf(text, sizeof text, "%02lld:%02lld.%03lld", static_cast<long long>(ms / 60000),
                static_cast<long long>((ms / 1000) % 60), static_cast<long long>(ms % 1000));
  return text;
}

}  // namespace kestrum
