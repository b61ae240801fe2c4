#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "json/local_time.h"

namespace kestrum {
namespace {

constexpr int64_t kSecond = 1'000'000'000;
// 2026-03-01T15:04:05Z
constexpr int64_t kSample = 1'772'377'445 * kSecond;

TEST(LocalTime, FormatsRfc3339WithOffsetAndTrimmedFraction) {
  struct Case {
    LocalTime time;
    const char* text;
  };
  const Case cases[] = {
      {{kSample, 0}, "2026-03-01T15:04:05Z"},
      {{kSample + 120'000'000, 0}, "2026-03-01T15:04:05.12Z"},
      {{kSample + 1, 3 * 3600}, "2026-03-01T18:04:05.000000001+03:00"},
      {{kSample, -(5 * 3600 + 30 * 60)}, "2026-03-01T09:34:05-05:30"},
      {{kSample, 9 * 3600}, "2026-03-02T00:04:05+09:00"},  // the local date moves on
      {{-1, 0}, "1969-12-31T23:59:59.999999999Z"},
      {{0, 0}, "1970-01-01T00:00:00Z"},
  };
  for (const Case& c : cases) {
    auto text = formatRFC3339(c.time);
    ASSERT_TRUE(text) << c.text;
    EXPECT_EQ(*text, c.text);
    auto back = parseRFC3339(c.text);
    ASSERT_TRUE(back) << c.text << ": " << back.error().message();
    EXPECT_EQ(*back, c.time) << c.text;
  }
  EXPECT_FALSE(formatRFC3339({0, 24 * 3600}));
}

TEST(LocalTime, ParsesOtherSpellingsAndRejectsBadText) {
  EXPECT_EQ(parseRFC3339("2026-03-01t15:04:05z").value(), (LocalTime{kSample, 0}));
  EXPECT_EQ(parseRFC3339("2026-03-01T15:04:05.1234567891234Z").value(),
            (LocalTime{kSample + 123'456'789, 0}));
  EXPECT_EQ(parseRFC3339("2026-03-01T15:04:05-00:00").value(), (LocalTime{kSample, 0}));
  for (const char* bad : {"", "2026-03-01", "2026-03-01T15:04:05", "2026-02-30T15:04:05Z",
                          "2026-13-01T15:04:05Z", "2026-03-01T24:00:00Z", "2026-03-01T15:04:60Z",
                          "2026-03-01T15:04:05.Z", "2026-03-01T15:04:05+0300",
                          "2026-03-01T15:04:05Z ", "9999-12-31T23:59:59Z"}) {
    EXPECT_FALSE(parseRFC3339(bad)) << bad;
  }
}

#ifndef _WIN32
TEST(LocalTime, NowCarriesTheLocalOffset) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  ::setenv("TZ", "XYZ-3", 1);  // POSIX: three hours east of UTC
  ::tzset();
  const LocalTime now = LocalTime::now();
  if (old) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
  EXPECT_EQ(now.offsetSeconds, 3 * 3600);
  EXPECT_NE(formatRFC3339(now).value().find("+03:00"), std::string::npos);
}
#endif

}  // namespace
}  // namespace kestrum
