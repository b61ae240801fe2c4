#include "report/tenths.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace kestrum {

std::string tenths(double value, char point) {
  if (!std::isfinite(value) || value < 0) value = 0;
  // value × 10 exactly, as high + low: high is the product rounded, low
  // what the rounding dropped. The tie test below then sees the exact
  // product, which a plain value * 10 would already have rounded.
  const double high = value * 10;
  const double low = std::fma(value, 10, -high);
  double whole = std::floor(high);
  // Both exact: high - whole < 1 and a multiple of high's last digit.
  const double past = (high - whole) - 0.5;
  if (past > 0 || (past == 0 && low >= 0)) whole += 1;

  // A whole number of tenths written whole, then split before its last
  // digit. The largest double has 309 digits before the point.
  char buffer[std::numeric_limits<double>::max_exponent10 + 2];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, whole, std::chars_format::fixed, 0);
  std::string digits(buffer, written.ec == std::errc() ? written.ptr : buffer);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return digits.substr(0, digits.size() - 1) + point + digits.back();
}

}  // namespace kestrum
