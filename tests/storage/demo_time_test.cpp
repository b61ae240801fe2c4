#include "storage/demo_time.h"

#include <gtest/gtest.h>

namespace kestrum {
namespace {

TEST(DemoTime, FormatsTicksAsClockText) {
  const struct {
    int64_t tick;
    double rate;
    const char* want;
  } cases[] = {
      {0, 64, "00:00.000"},
      {100, 64, "00:01.562"},       // 1562.5 ms, cut towards zero
      {3840, 64, "01:00.000"},
      {75 * 60 * 64, 64, "75:00.000"},
      {6000 * 60 * 128, 128, "6000:00.000"},  // minutes have no upper limit
      {1, 0, "00:00.000"},          // no finite time
  };
  for (const auto& c : cases) EXPECT_EQ(demoTime(c.tick, c.rate), c.want) << c.tick << "@" << c.rate;
}

}  // namespace
}  // namespace kestrum
