#include "report/tenths.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrum {
namespace {

// Each expected text is what JavaScript's toFixed(1) gives for the value,
// with a comma.
TEST(Tenths, RoundsAsThePageDoes) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0,0"},
      {0.046875, "0,0"},
      {0.05, "0,1"},      // stored a hair above 0.05
      {0.15, "0,1"},      // stored a hair below 0.15
      {0.25, "0,3"},      // exactly halfway: up, where printf gives "0.2"
      {6.25, "6,3"},
      {0.35, "0,3"},
      {2.675, "2,7"},
      {3.2, "3,2"},
      {40, "40,0"},
      {1234.56, "1234,6"},
      {1e20, "100000000000000000000,0"},  // as long as it needs
      {-1, "0,0"},
      {std::numeric_limits<double>::quiet_NaN(), "0,0"},
  };
  for (const auto& c : cases) EXPECT_EQ(tenths(c.value), c.text) << c.value;
  EXPECT_EQ(tenths(6.25, '.'), "6.3");
}

}  // namespace
}  // namespace kestrum
