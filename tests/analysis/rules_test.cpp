// The small rules on their own, where the scripted matches cannot reach
// every boundary.
#include <gtest/gtest.h>

#include <limits>

#include "analysis/finish_demo.h"
#include "analysis/moment_rules.h"
#include "analysis/participant.h"
#include "analysis/team_buy.h"

namespace kestrum {
namespace {

TEST(Rules, NameWithoutExtension) {
  const struct {
    const char* name;
    const char* want;
  } cases[] = {
      {"m.dem", "m"}, {"a.b.dem", "a.b"}, {".dem", ""}, {"match", "match"},
      {"dir.v2/match", "dir.v2/match"}, {"dir.v2\\match", "dir.v2\\match"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(nameWithoutExtension(c.name), c.want) << c.name;
}

TEST(Rules, FiveSecondsRoundHalvesAwayFromZero) {
  const struct {
    double rate;
    int64_t ticks;
  } cases[] = {
      {64, 320}, {128, 640}, {0.1, 1}, {0.3, 2}, {102.45, 512}, {102.5, 513},
      {1e300, std::numeric_limits<int64_t>::max()},
  };
  for (const auto& c : cases) EXPECT_EQ(fiveSecondsOfTicks(c.rate), c.ticks) << c.rate;
}

TEST(Rules, PreviewTickStaysInsideTheRoundAndNeverOverflows) {
  EXPECT_EQ(previewTick(5000, 1000, 64), 4680);
  EXPECT_EQ(previewTick(1100, 1000, 64), 1000);
  EXPECT_EQ(previewTick(100, 0, 64), 1);
  EXPECT_EQ(previewTick(100, -50, 64), 1);
  EXPECT_EQ(previewTick(std::numeric_limits<int64_t>::min(), 0, 1e300), 1);
}

TEST(Rules, MaxRoundsReadsOnlyWholePositiveNumbers) {
  const struct {
    std::optional<std::string> convar;
    int64_t want;
  } cases[] = {
      {"30", 30}, {"+30", 30}, {std::nullopt, 24}, {"", 24}, {"0", 24},
      {"-30", 24}, {"30 ", 24}, {"3O", 24}, {"99999999999999999999", 24},
  };
  for (const auto& c : cases) EXPECT_EQ(maxRounds(c.convar), c.want) << c.convar.value_or("(none)");
}

TEST(Rules, ClanNamesLoseUnicodeWhiteSpaceOnly) {
  const struct {
    const char* name;
    std::string clan;
    std::string want;
  } cases[] = {
      {"ascii and no-break spaces", " \t\u00A0Alpha\u3000 ", "Alpha"},
      {"inner spaces stay", " Alpha Beta ", "Alpha Beta"},
      {"only spaces", "\u2028 \u2029", ""},
      {"overlong space is no space", "\xC0\xA0" "Alpha", "\xC0\xA0" "Alpha"},
      {"bad byte ends the trim", "Alpha \xFF ", "Alpha \xFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clanName(dem::TeamState{.hasEntity = true, .clanName = c.clan}), c.want) << c.name;
  }
  EXPECT_EQ(clanName(dem::TeamState{.hasEntity = false, .clanName = "Alpha"}), "");
  EXPECT_EQ(clanName(std::nullopt), "");
}

}  // namespace
}  // namespace kestrum
