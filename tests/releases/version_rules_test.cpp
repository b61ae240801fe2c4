#include <gtest/gtest.h>

#include "releases/manifest.h"

namespace kestrum::releases {
namespace {

TEST(VersionParts, CanonicalThreePartNumbersOnly) {
  struct Case {
    const char* text;
    bool valid;
    uint32_t major, minor, patch;
  };
  const Case cases[] = {
      {"1.0.0", true, 1, 0, 0},
      {"1.10.3", true, 1, 10, 3},
      {"0.0.0", true, 0, 0, 0},
      {"4294967295.0.0", true, 4294967295u, 0, 0},
      {"0.4294967295.4294967295", true, 0, 4294967295u, 4294967295u},
      {"4294967296.0.0", false},
      {"99999999999.0.0", false},
      {"01.0.0", false},
      {"1.02.0", false},
      {"1.0.00", false},
      {"1.0", false},
      {"1.0.0.0", false},
      {"1.0.0-rc1", false},
      {"1..0", false},
      {"1.0.", false},
      {".1.0", false},
      {"v1.0.0", false},
      {" 1.0.0", false},
      {"1.0.0 ", false},
      {"+1.0.0", false},
      {"-1.0.0", false},
      {"", false},
  };
  for (const Case& c : cases) {
    const VersionParts parts = versionParts(c.text);
    EXPECT_EQ(parts.valid, c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(parts.major, c.major) << c.text;
      EXPECT_EQ(parts.minor, c.minor) << c.text;
      EXPECT_EQ(parts.patch, c.patch) << c.text;
    }
  }
}

TEST(Newer, ComparesNumbersNotText) {
  struct Case {
    const char* candidate;
    const char* current;
    bool newer;
  };
  const Case cases[] = {
      {"1.10.0", "1.9.9", true},
      {"1.9.9", "1.10.0", false},
      {"2.0.0", "1.99.99", true},
      {"1.0.1", "1.0.0", true},
      {"1.0.0", "1.0.0", false},
      {"1.0.0", "1.0.1", false},
      {"4294967295.0.0", "4294967294.9.9", true},
      {"1.02.0", "1.0.0", false},   // invalid candidate
      {"2.0.0", "1.0", false},      // invalid current: never newer
      {"2.0.0", "01.0.0", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Newer(c.candidate, c.current), c.newer) << c.candidate << " vs " << c.current;
  }
}

}  // namespace
}  // namespace kestrum::releases
