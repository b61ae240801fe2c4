#include <gtest/gtest.h>

#include "match_script.h"

namespace demowriter {
namespace {

const char* kHeader =
    "map de_nuke\n"
    "maxrounds none\n"
    "clan CT \"Team  One\"\n"
    "player 0 Anna 76561198000000001 CT\n"
    "player 1 Bot_Ken bot T   # a bot\n";

TEST(MatchScript, ReadsSettingsPlayersAndTimeline) {
  auto s = parseMatchScript(std::string(kHeader) + "10 match_start\n20 kill Anna Bot_Ken ak47 headshot\n");
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_EQ(s->map, "de_nuke");
  EXPECT_FALSE(s->maxRounds.has_value());
  EXPECT_EQ(s->clan[kSideCT], "Team  One");
  ASSERT_EQ(s->players.size(), 2u);
  EXPECT_TRUE(s->players[1].bot);
  EXPECT_EQ(s->players[1].steamID, 0u);
  ASSERT_EQ(s->timeline.size(), 2u);
  EXPECT_EQ(s->timeline[1].tick, 20);
  EXPECT_EQ(s->timeline[1].args, (std::vector<std::string>{"Anna", "Bot_Ken", "ak47", "headshot"}));
}

TEST(MatchScript, ReadsKillFlagsInAnyOrder) {
  auto f = parseKillFlags({"Anna", "Bot_Ken", "awp", "dist=31.4", "air", "noscope", "blind", "smoke", "wallbang", "headshot"}, 3);
  ASSERT_TRUE(f) << f.error().message();
  EXPECT_TRUE(f->headshot && f->wallbang && f->noScope && f->smoke && f->blind && f->air);
  EXPECT_FLOAT_EQ(f->distance, 31.4f);
  auto none = parseKillFlags({"Anna", "Bot_Ken", "ak47"}, 3);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->headshot || none->wallbang || none->noScope || none->smoke || none->blind || none->air);
  EXPECT_EQ(none->distance, 0.0f);
}

TEST(MatchScript, RejectsMistakesWithTheirLine) {
  struct Case {
    const char* timeline;
    const char* message;
  } cases[] = {
      {"10 dance\n", "line 6: unknown verb dance"},
      {"20 swap\n10 swap\n", "line 7: tick goes back"},
      {"10 kill Anna Zed ak47\n", "line 6: unknown player Zed"},
      {"10 kill Anna Bot_Ken ak47 sideways\n", "line 6: unknown kill flag sideways"},
      {"10 kill Anna Bot_Ken ak47 dist=far\n", "line 6: bad distance dist=far"},
      {"10 kill Anna Bot_Ken ak47 dist=-3\n", "line 6: bad distance dist=-3"},
      {"10 round_end Blue 8\n", "line 6: round_end winner must be T, CT or none"},
      {"10 freeze_end Anna=lots\n", "line 6: expected Name=value, got Anna=lots"},
      {"10 swap\nmap de_dust2\n", "line 7: settings and players come before the timeline"},
      {"10 clan CT \"open\n", "line 6: unterminated quote"},
  };
  for (const Case& c : cases) {
    auto s = parseMatchScript(std::string(kHeader) + c.timeline);
    ASSERT_FALSE(s) << c.timeline;
    EXPECT_EQ(s.error().message(), c.message);
  }
  EXPECT_FALSE(parseMatchScript("player 0 Anna 1 CT\nplayer 0 Bert 2 T\n"));  // slot taken
  EXPECT_FALSE(parseMatchScript("map de_dust2\n"));                           // nobody plays
}

}  // namespace
}  // namespace demowriter
