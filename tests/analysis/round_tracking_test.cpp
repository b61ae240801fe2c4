// Rounds of scripted matches: which rounds count, the timeline, the buys,
// the match's name and teams, and how an analysis fails.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "lineup.h"

namespace kestrum::testing {
namespace {

constexpr int CT = dem::kSideCT;
constexpr int T = dem::kSideT;

// --- the timeline ---------------------------------------------------------

struct TimelineCase {
  const char* name;
  std::function<void(Lineup&)> play;
  int64_t rounds;
  std::vector<DemoRound> timeline;
};

void PrintTo(const TimelineCase& c, std::ostream* os) { *os << c.name; }

class TimelineTest : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(TimelineTest, CountsRoundsAndKeepsTheTimeline) {
  Lineup l;
  GetParam().play(l);
  const Result<Demo> demo = l.m.analyze();
  ASSERT_TRUE(demo.has_value()) << demo.error().message();
  EXPECT_EQ(demo->Rounds, GetParam().rounds);
  EXPECT_EQ(demo->RoundTimeline, GetParam().timeline);
}

const TimelineCase kTimelineCases[] = {
    {"NextStartOnlyWhenAfterTheEnd",
     [](Lineup& l) {
       l.round(1000).at(2500).kill(l.dave, l.bob).at(5000).roundEnd(CT);
       l.round(6000).at(9000).roundEnd(T);
       l.round(9000).at(12000).roundEnd(T);
     },
     3,
     {{.Number = 1, .Start = 1000, .Live = 2000, .End = 5000, .NextStart = 6000, .ActionTick = 2500, .ObserverSlot = 4},
      {.Number = 2, .Start = 6000, .Live = 7000, .End = 9000},
      {.Number = 3, .Start = 9000, .Live = 10000, .End = 12000}}},
    {"ActionTickPrefersAKillerWithASlot",
     [](Lineup& l) {
       l.m.slot(l.dave, 0);
       l.round(1000).at(2500).kill(l.dave, l.bob).at(2600).kill(l.alice, l.erin);
       l.m.at(2700).kill(l.carl, l.finn).at(5000).roundEnd(CT);
     },
     1,
     {{.Number = 1, .Start = 1000, .Live = 2000, .End = 5000, .ActionTick = 2600, .ObserverSlot = 1}}},
    {"ActionTickStaysWithTheFirstKillWhileNoKillerHasASlot",
     [](Lineup& l) {
       l.m.slot(l.dave, 0).slot(l.erin, -1);
       l.round(1000).at(2500).kill(l.dave, l.bob).at(2600).kill(l.erin, l.carl).at(5000).roundEnd(T);
     },
     1,
     {{.Number = 1, .Start = 1000, .Live = 2000, .End = 5000, .ActionTick = 2500, .ObserverSlot = 0}}},
    {"TeamKillsAndSuicidesAreNoAction",
     [](Lineup& l) {
       l.round(1000).at(2500).kill(l.alice, l.bob).at(2600).kill(l.carl, l.carl).at(5000).roundEnd(CT);
     },
     1,
     {{.Number = 1, .Start = 1000, .Live = 2000, .End = 5000}}},
    {"UncountedEndsAndInterruptedRoundsLeaveNoTrace",
     [](Lineup& l) {
       l.round(1000).at(2500).roundEnd(CT, kRoundEndGameCommencing);
       l.round(3000).at(4500).roundEnd(0);
       l.round(5000).at(6500).roundEnd(dem::kSideSpectator);
       l.round(7000);
       l.m.matchStarted(false).at(8500).roundEnd(CT).matchStarted(true);
       l.round(9000);  // interrupted by the next round start
       l.round(11000).at(13000).roundEnd(T);
     },
     1,
     {{.Number = 1, .Start = 11000, .Live = 12000, .End = 13000}}},
    {"SecondFreezeEndReopensTheRound",
     [](Lineup& l) { l.round(1000).at(2500).freezeEnd().at(5000).roundEnd(CT); },
     1,
     {{.Number = 1, .Start = 1000, .Live = 2500, .End = 5000}}},
    {"NumbersFollowTheLargerOfRoundsPlayedAndCounted",
     [](Lineup& l) {
       l.m.roundsPlayed(7);
       l.round(1000).at(5000).roundEnd(CT);
       l.m.roundsPlayed(0);  // a restart resets the game's count, not ours
       l.round(6000).at(9000).roundEnd(CT);
     },
     9,
     {{.Number = 8, .Start = 1000, .Live = 2000, .End = 5000, .NextStart = 6000},
      {.Number = 9, .Start = 6000, .Live = 7000, .End = 9000}}},
    {"RoundEndNotAfterLiveCountsWithoutAnEntry",
     [](Lineup& l) { l.round(1000).roundEnd(CT); },
     1,
     {}},
};

INSTANTIATE_TEST_SUITE_P(Scripts, TimelineTest, ::testing::ValuesIn(kTimelineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- buys -----------------------------------------------------------------

struct BuyCase {
  const char* name;
  std::optional<std::string> maxRounds;
  int64_t round;
  std::vector<int64_t> tEquipment;  // Dave, Erin, Finn
  std::optional<teamBuy> tBuy;
};

void PrintTo(const BuyCase& c, std::ostream* os) { *os << c.name; }

class BuyTest : public ::testing::TestWithParam<BuyCase> {};

// The T buy shows on Alice's two-kill moment as her opponents' buy.
TEST_P(BuyTest, JudgesTheSideAtTheEndOfFreezeTime) {
  const BuyCase& c = GetParam();
  Lineup l;
  if (c.maxRounds) l.m.convar("mp_maxrounds", *c.maxRounds);
  l.m.roundsPlayed(c.round - 1);
  const int ts[] = {l.dave, l.erin, l.finn};
  for (size_t i = 0; i < 3; ++i) l.m.equipment(ts[i], c.tEquipment[i]);
  l.round(1000).at(2500).kill(l.alice, l.dave).at(2600).kill(l.alice, l.erin).at(5000).roundEnd(CT);

  const Result<Demo> demo = l.m.analyze();
  ASSERT_TRUE(demo.has_value()) << demo.error().message();
  ASSERT_EQ(demo->Moments.size(), 1u);
  EXPECT_EQ(demo->Moments[0].OpponentBuy, c.tBuy);
}

teamBuy buy(const char* kind, int64_t equipment) {
  return teamBuy{.Kind = kind, .Equipment = equipment, .Players = 3};
}

const BuyCase kBuyCases[] = {
    {"EcoBelowAThousandEach", "24", 2, {1000, 1000, 999}, buy("eco", 2999)},
    {"ForceFromAThousandEach", "24", 2, {1000, 1000, 1000}, buy("force", 3000)},
    {"ForceBelowFourThousandEach", "24", 2, {4000, 4000, 3999}, buy("force", 11999)},
    {"FullFromFourThousandEach", "24", 2, {4000, 4000, 4000}, buy("full", 12000)},
    {"NoRecordWhenALivingPlayerHasNoValue", "24", 2, {4000, 0, 4000}, std::nullopt},
    {"PistolFirstRound", "24", 1, {800, 800, 800}, buy("pistol", 2400)},
    {"PistolSecondHalfOf24", "24", 13, {800, 800, 800}, buy("pistol", 2400)},
    {"NoPistolAt12Of24", "24", 12, {800, 800, 800}, buy("eco", 2400)},
    {"PistolSecondHalfOf30", "30", 16, {800, 800, 800}, buy("pistol", 2400)},
    {"NoPistolAt13Of30", "30", 13, {800, 800, 800}, buy("eco", 2400)},
    {"MissingMaxRoundsMeans24", std::nullopt, 13, {800, 800, 800}, buy("pistol", 2400)},
    {"UnreadableMaxRoundsMeans24", "30 rounds", 13, {800, 800, 800}, buy("pistol", 2400)},
    {"ZeroMaxRoundsMeans24", "0", 13, {800, 800, 800}, buy("pistol", 2400)},
};

INSTANTIATE_TEST_SUITE_P(Scripts, BuyTest, ::testing::ValuesIn(kBuyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Buys, OnlyLivingPlayersCountAndEachSideStandsAlone) {
  Lineup l;
  l.m.equipment(l.finn, 0).equipment(l.alice, 0).roundsPlayed(1);
  // Finn dies before the freeze time ends, so his missing value no longer
  // blocks the T buy; Alice's blocks the CT buy that Erin's kills show.
  l.m.at(1000).roundStart().at(1500).kill(l.bob, l.finn).at(2000).freezeEnd();
  l.m.at(2300).kill(l.erin, l.carl).at(2400).kill(l.erin, l.alice);
  l.m.at(2500).kill(l.bob, l.dave).at(2600).kill(l.bob, l.erin).at(5000).roundEnd(CT);
  const Result<Demo> demo = l.m.analyze();
  ASSERT_TRUE(demo.has_value()) << demo.error().message();
  ASSERT_EQ(describe(demo->Moments),
            (std::vector<std::string>{
                "d-2-15 Erin@5 T[Beta] r2 1000..5000 t2300 p1980 kills(2300 Carl AK-47, "
                "2400 Alice#76561198000000001 AK-47)",
                "d-2-12 Bob@2 CT[Alpha] r2 1000..5000 t2500 p2180 kills(2500 Dave#76561198000000004 "
                "AK-47, 2600 Erin AK-47) clutch(2@2400) buy(full 8000 2)"}));
}

// --- the match's name and teams ------------------------------------------

struct NamingCase {
  const char* name;
  std::string file;
  // The clan names (CT, T) at each round's end of freeze time; nullopt for
  // a side without a team entity.
  std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> clans;
  std::string match;
  std::vector<std::string> teams;
};

void PrintTo(const NamingCase& c, std::ostream* os) { *os << c.name; }

class NamingTest : public ::testing::TestWithParam<NamingCase> {};

TEST_P(NamingTest, NamesTheMatch) {
  const NamingCase& c = GetParam();
  Lineup l;
  int64_t tick = 1000;
  for (const auto& [ct, t] : c.clans) {
    l.m.clans(ct, t);
    l.round(tick).at(tick + 2000).roundEnd(CT);
    tick += 5000;
  }
  const Result<Demo> demo = l.m.analyze(c.file);
  ASSERT_TRUE(demo.has_value()) << demo.error().message();
  EXPECT_EQ(demo->Match, c.match);
  EXPECT_EQ(demo->Teams, c.teams);
}

const NamingCase kNamingCases[] = {
    {"FirstLiveRoundWithTwoNamesDecides", "final.dem",
     {{"Alpha", "Beta"}, {"Beta", "Alpha"}}, "Alpha vs Beta", {"Alpha", "Beta"}},
    {"LaterNamesAreAddedInByteOrder", "final.dem",
     {{std::nullopt, std::nullopt}, {"Zulu", "Echo"}, {"alpha", "Bravo"}}, "Zulu vs Echo",
     {"Zulu", "Echo", "Bravo", "alpha"}},
    {"EqualNamesFallBackToTheFileName", "final.dem", {{"Same", "Same"}}, "final", {"Same"}},
    {"OneEmptyNameFallsBackToTheFileName", "final.dem", {{"Alpha", "  "}}, "final", {"Alpha"}},
    {"NoTeamEntitiesGiveNoTeams", "a.b.dem", {{std::nullopt, std::nullopt}}, "a.b", {}},
    {"NameWithoutExtensionStaysWhole", "match", {{std::nullopt, std::nullopt}}, "match", {}},
    {"OnlyAnExtensionGivesAnEmptyName", ".dem", {{std::nullopt, std::nullopt}}, "", {}},
    {"WhiteSpaceAroundNamesIsTrimmed", "final.dem",
     {{" Alpha\t", "\u00a0Beta\u3000"}}, "Alpha vs Beta", {"Alpha", "Beta"}},
};

INSTANTIATE_TEST_SUITE_P(Scripts, NamingTest, ::testing::ValuesIn(kNamingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Naming, WarmUpNamesDoNotCountButMomentTeamsDo) {
  Lineup l;
  l.m.warmup(true).clans("Warm", "Up");
  l.round(1000);
  l.m.warmup(false).clans(std::nullopt, std::nullopt);
  l.round(5000);
  // Erin's clan shows only on her moment: the team entity appears mid-round.
  l.m.clans(std::nullopt, "Late").at(6500).kill(l.erin, l.alice).at(6600).kill(l.erin, l.bob);
  l.m.at(8000).roundEnd(T);
  const Result<Demo> demo = l.m.analyze("final.dem");
  ASSERT_TRUE(demo.has_value()) << demo.error().message();
  EXPECT_EQ(demo->Match, "final");
  EXPECT_EQ(demo->Teams, std::vector<std::string>{"Late"});
}

// --- the demo's own facts -------------------------------------------------

TEST(DemoFacts, IdentityMapEndTickAndVersion) {
  Lineup l;
  l.m.header("de_nuke").at(100).frame();
  l.round(1000).at(5000).roundEnd(CT).frame().at(4000).frame();
  const Result<Demo> demo = l.m.analyze("final.dem");
  ASSERT_TRUE(demo.has_value()) << demo.error().message();
  EXPECT_EQ(demo->ID.text(), "d");
  EXPECT_EQ(demo->Name, "final.dem");
  EXPECT_EQ(demo->Path, "/demos/final.dem");
  EXPECT_EQ(demo->Map, "de_nuke");
  EXPECT_EQ(demo->EndTick, 5000);
  EXPECT_EQ(demo->CacheVersion, 10);
}

TEST(DemoFacts, HeaderWithoutAMapClearsIt) {
  Lineup l;
  l.m.header("de_nuke").header(std::nullopt);
  l.round(1000).at(5000).roundEnd(CT);
  const Result<Demo> demo = l.m.analyze();
  ASSERT_TRUE(demo.has_value()) << demo.error().message();
  EXPECT_EQ(demo->Map, "");
  EXPECT_EQ(demo->EndTick, 0);
}

TEST(DemoFacts, UnusableTickRatesMean64) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    double given, used;
    int64_t preview;  // of a team kill at 5000 in a round started at 1000
  };
  for (const auto& [given, used, preview] : {Row{0, 64, 4680}, Row{-1, 64, 4680}, Row{nan, 64, 4680},
                                              Row{inf, 64, 4680}, Row{128, 128, 4360}}) {
    Lineup l;
    l.m.tickRate(given);
    l.round(1000).at(5000).kill(l.alice, l.bob).roundEnd(CT);
    const Result<Demo> demo = l.m.analyze();
    ASSERT_TRUE(demo.has_value()) << demo.error().message();
    EXPECT_EQ(demo->TickRate, used) << given;
    ASSERT_EQ(demo->Moments.size(), 1u);
    EXPECT_EQ(demo->Moments[0].PreviewTick, preview) << given;
  }
}

// --- failures -------------------------------------------------------------

struct FailureCase {
  const char* name;
  std::function<void(Lineup&)> play;
  std::string message;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureTest, FailsWithTheMessage) {
  Lineup l;
  GetParam().play(l);
  const Result<Demo> demo = l.m.analyze();
  ASSERT_FALSE(demo.has_value());
  EXPECT_EQ(demo.error().message(), GetParam().message);
}

const FailureCase kFailureCases[] = {
    {"NoEventsAtAll", [](Lineup&) {}, "В записи не найдено законченных раундов матча."},
    {"WarmUpOnly",
     [](Lineup& l) {
       l.m.warmup(true);
       l.round(1000).at(2500).kill(l.alice, l.dave).at(2600).kill(l.alice, l.erin).at(5000).roundEnd(CT);
     },
     "В записи не найдено законченных раундов матча."},
    {"MatchNotStarted",
     [](Lineup& l) {
       l.m.matchStarted(false);
       l.round(1000).at(5000).roundEnd(CT);
     },
     "В записи не найдено законченных раундов матча."},
    {"ParserErrorPassesUnchanged",
     [](Lineup& l) { l.round(1000).at(5000).roundEnd(CT).parserError("unexpected end of file"); },
     "failed to parse demo: unexpected end of file"},
    {"FailureRaisedDuringTheParse",
     [](Lineup& l) { l.round(1000).raise("entity 7 out of range"); },
     "Не удалось разобрать запись: entity 7 out of range"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, FailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrum::testing
