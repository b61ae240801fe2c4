#include "base/demo_id.h"

#include <gtest/gtest.h>

namespace kestrum {
namespace {

// Only the listed form may name a cache file: everything else is kept as
// spelled but is never listed.
TEST(DemoID, OnlyTheListedFormIsListed) {
  struct Case {
    const char* text;
    bool listed;
  };
  const Case cases[] = {
      {"0123456789abcdef0123456789abcdef", true},
      {"0123456789ABCDEF0123456789abcdef", false},  // upper case
      {"0123456789abcdef0123456789abcde", false},   // 31 digits
      {"0123456789abcdef0123456789abcdef0", false}, // 33 digits
      {"../../../../../../../../etc/pass", false},  // 32 characters, not digits
      {"analysis", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DemoID::from(c.text).has_value(), c.listed) << c.text;
    const DemoID kept = DemoID::unchecked(c.text);
    EXPECT_EQ(kept.text(), c.text);
    EXPECT_EQ(kept.isListed(), c.listed) << c.text;
  }
  EXPECT_FALSE(DemoID().isListed());
}

}  // namespace
}  // namespace kestrum
