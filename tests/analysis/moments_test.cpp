// Moments of scripted matches: which plays become moments and how each is
// written. Expected lines are worked out by hand from each script (format in
// match_script.h; 64 ticks per second, so previews start 320 ticks early).
#include <gtest/gtest.h>

#include <functional>

#include "lineup.h"

namespace kestrum::testing {
namespace {

using dem::EquipmentKind;
constexpr int CT = dem::kSideCT;
constexpr int T = dem::kSideT;

struct MomentCase {
  const char* name;
  std::function<void(Lineup&)> play;
  std::vector<std::string> moments;
};

void PrintTo(const MomentCase& c, std::ostream* os) { *os << c.name; }

class MomentsTest : public ::testing::TestWithParam<MomentCase> {};

TEST_P(MomentsTest, FindsExactlyTheseMoments) {
  Lineup l;
  GetParam().play(l);
  const Result<Demo> demo = l.m.analyze();
  ASSERT_TRUE(demo.has_value()) << demo.error().message();
  EXPECT_EQ(describe(demo->Moments), GetParam().moments);
}

const MomentCase kMomentCases[] = {
    {"TwoKillsMakeOneMomentWithTheOpponentsBuy",
     [](Lineup& l) {
       l.round(1000).at(2500).kill(l.alice, l.dave, EquipmentKind::AK47, true);
       l.m.at(2600).kill(l.alice, l.erin, std::nullopt).at(5000).roundEnd(CT);
     },
     {"d-1-76561198000000001 Alice#76561198000000001@1 CT[Alpha] r1 1000..5000 t2500 p2180 "
      "kills(2500 Dave#76561198000000004 AK-47 hs, 2600 Erin -) buy(pistol 12000 3)"}},
    {"OneRifleKillIsNoMomentOneKnifeKillIs",
     [](Lineup& l) {
       l.round(1000).at(2500).kill(l.alice, l.dave).at(2600).kill(l.bob, l.erin, EquipmentKind::Knife);
       l.m.at(5000).roundEnd(CT);
     },
     {"d-1-12 Bob@2 CT[Alpha] r1 1000..5000 t2600 p2280 kills(2600 Erin Knife knife) knife "
      "buy(pistol 12000 3)"}},
    {"ClutchWonWithoutAKill",
     [](Lineup& l) {
       l.round(1000).at(2500).kill(l.dave, l.bob).at(2600).kill(l.erin, l.carl).at(5000).roundEnd(CT);
     },
     {"d-1-76561198000000001 Alice#76561198000000001@1 CT[Alpha] r1 1000..5000 t2600 p2280 clutch(3@2600)"}},
    {"ClutchOfTheLosingSideIsNoMoment",
     [](Lineup& l) {
       l.round(1000).at(2500).kill(l.dave, l.bob).at(2600).kill(l.erin, l.carl).at(5000).roundEnd(T);
     },
     {}},
    {"LastPlayerWhoDiesKeepsTheClutchHisSideWins",
     [](Lineup& l) {
       l.round(1000).at(2500).kill(l.dave, l.bob).at(2600).kill(l.erin, l.carl);
       l.m.at(2700).kill(l.alice, l.dave).at(2800).kill(l.finn, l.alice).at(5000).roundEnd(CT);
     },
     {"d-1-76561198000000001 Alice#76561198000000001@1 CT[Alpha] r1 1000..5000 t2700 p2380 "
      "kills(2700 Dave#76561198000000004 AK-47) clutch(3@2600) buy(pistol 12000 3)"}},
    {"ClutchFromTheEndOfFreezeTime",
     [](Lineup& l) {
       l.m.at(500).disconnect(l.bob).disconnect(l.carl);
       l.round(1000).at(5000).roundEnd(CT);
     },
     {"d-1-76561198000000001 Alice#76561198000000001@1 CT[Alpha] r1 1000..5000 t2000 p1680 clutch(3@2000)"}},
    {"SuicideAndWorldDeathRecordNoKillButOpenAClutch",
     [](Lineup& l) {
       l.round(1000).at(2500).kill(kWorld, l.bob).at(2600).kill(l.carl, l.carl, EquipmentKind::HE);
       l.m.at(5000).roundEnd(CT);
     },
     {"d-1-76561198000000001 Alice#76561198000000001@1 CT[Alpha] r1 1000..5000 t2600 p2280 clutch(3@2600)"}},
    {"DisconnectsOpenAClutch",
     [](Lineup& l) {
       l.round(1000).at(2500).disconnect(l.bob).at(2600).disconnect(l.carl).at(5000).roundEnd(CT);
     },
     {"d-1-76561198000000001 Alice#76561198000000001@1 CT[Alpha] r1 1000..5000 t2600 p2280 clutch(3@2600)"}},
    {"KillsBeforeTheEndOfFreezeTimeAreNotTheRounds",
     [](Lineup& l) {
       l.m.at(1000).roundStart().at(1500).kill(l.alice, l.dave).kill(l.alice, l.erin);
       l.m.at(2000).freezeEnd().at(5000).roundEnd(CT);
     },
     {}},
    {"TeamKillInALiveRoundEndsWithItsRound",
     [](Lineup& l) { l.round(1000).at(2500).kill(l.alice, l.bob).at(5000).roundEnd(CT); },
     {"d-1-76561198000000001-teamkill-2500-12 Alice#76561198000000001@1 CT[Alpha] r1 1000..5000 "
      "t2500 p2180 teamkill(2500 Bob AK-47)"}},
    {"TeamKillInWarmUpIsNoMoment",
     [](Lineup& l) {
       l.m.warmup(true);
       l.round(100).at(1500).kill(l.alice, l.bob);
       l.m.warmup(false);
       l.round(3000).at(5000).roundEnd(CT);
     },
     {}},
    {"TeamKillAfterACountedEndBelongsToThatRound",
     [](Lineup& l) { l.round(1000).at(5000).roundEnd(CT).at(5100).kill(l.alice, l.bob); },
     {"d-1-76561198000000001-teamkill-5100-12 Alice#76561198000000001@1 CT[Alpha] r1 1000..5100 "
      "t5100 p4780 teamkill(5100 Bob AK-47)"}},
    {"TeamKillInTheNextFreezeTimeTakesTheNextRound",
     [](Lineup& l) {
       l.round(1000).at(5000).roundEnd(CT).roundsPlayed(1);
       l.m.at(6000).roundStart().at(6500).kill(l.alice, l.bob);
       l.m.at(7000).freezeEnd().at(9000).roundEnd(CT);
     },
     {"d-2-76561198000000001-teamkill-6500-12 Alice#76561198000000001@1 CT[Alpha] r2 6000..9000 "
      "t6500 p6180 teamkill(6500 Bob AK-47)"}},
    {"BotsHaveNoSteamID",
     [](Lineup& l) {
       l.round(1000).at(2500).kill(l.erin, l.alice).at(2600).kill(l.erin, l.bob).at(5000).roundEnd(T);
     },
     {"d-1-15 Erin@5 T[Beta] r1 1000..5000 t2500 p2180 kills(2500 Alice#76561198000000001 AK-47, "
      "2600 Bob AK-47) buy(pistol 12000 3)"}},
    {"PreviewNeverBeforeRoundStartOrTickOne",
     [](Lineup& l) {
       l.m.at(0).roundStart().at(10).freezeEnd().at(100).kill(l.alice, l.dave);
       l.m.at(200).kill(l.alice, l.erin).at(400).roundEnd(CT);
       l.m.at(1000).roundStart().at(1010).freezeEnd().at(1100).kill(l.alice, l.dave);
       l.m.at(1200).kill(l.alice, l.erin).at(1500).roundEnd(CT);
     },
     {"d-1-76561198000000001 Alice#76561198000000001@1 CT[Alpha] r1 0..400 t100 p1 "
      "kills(100 Dave#76561198000000004 AK-47, 200 Erin AK-47) buy(pistol 12000 3)",
      "d-2-76561198000000001 Alice#76561198000000001@1 CT[Alpha] r2 1000..1500 t1100 p1000 "
      "kills(1100 Dave#76561198000000004 AK-47, 1200 Erin AK-47) buy(full 12000 3)"}},
    {"RoundEndingAtItsLiveTickKeepsItsMoments",
     [](Lineup& l) {
       l.m.at(1000).roundStart().at(2000).freezeEnd().kill(l.alice, l.dave).kill(l.alice, l.erin);
       l.m.roundEnd(CT);
     },
     {"d-1-76561198000000001 Alice#76561198000000001@1 CT[Alpha] r1 1000..2000 t2000 p1680 "
      "kills(2000 Dave#76561198000000004 AK-47, 2000 Erin AK-47) buy(pistol 12000 3)"}},
    {"RoundInterruptedByARoundStartLeavesNoMoment",
     [](Lineup& l) {
       l.round(1000).at(2500).kill(l.alice, l.dave).at(2600).kill(l.alice, l.erin);
       l.round(3000).at(5000).roundEnd(CT);
     },
     {}},
    {"GameCommencingEndLeavesNoMoment",
     [](Lineup& l) {
       l.round(1000).at(2500).kill(l.alice, l.dave).at(2600).kill(l.alice, l.erin);
       l.m.at(3000).roundEnd(CT, kRoundEndGameCommencing);
       l.round(4000).at(5000).roundEnd(CT);
     },
     {}},
    {"EndWithoutAWinnerLeavesNoMoment",
     [](Lineup& l) {
       l.round(1000).at(2500).kill(l.alice, l.dave).at(2600).kill(l.alice, l.erin);
       l.m.at(3000).roundEnd(0);
       l.round(4000).at(5000).roundEnd(CT);
     },
     {}},
    {"OrderKnifeThenMoreKillsThenRoundTickAndID",
     [](Lineup& l) {
       l.round(1000).at(2500).kill(l.alice, l.dave).at(2600).kill(l.alice, l.erin);
       l.m.at(2700).kill(l.alice, l.finn).at(5000).roundEnd(CT);
       l.round(6000).at(7500).kill(l.carl, l.dave).at(7600).kill(l.carl, l.erin);
       l.m.at(7700).kill(l.bob, l.finn, EquipmentKind::Knife).at(9000).roundEnd(CT);
       l.round(10000).at(11500).kill(l.bob, l.dave).at(11600).kill(l.bob, l.erin);
       l.m.at(11700).kill(l.carl, l.bob).at(11800).kill(l.alice, l.carl).at(13000).roundEnd(CT);
     },
     {"d-2-12 Bob@2 CT[Alpha] r2 6000..9000 t7700 p7380 kills(7700 Finn Knife knife) knife "
      "buy(full 12000 3)",
      "d-1-76561198000000001 Alice#76561198000000001@1 CT[Alpha] r1 1000..5000 t2500 p2180 "
      "kills(2500 Dave#76561198000000004 AK-47, 2600 Erin AK-47, 2700 Finn AK-47) buy(pistol 12000 3)",
      "d-2-13 Carl@3 CT[Alpha] r2 6000..9000 t7500 p7180 "
      "kills(7500 Dave#76561198000000004 AK-47, 7600 Erin AK-47) buy(full 12000 3)",
      "d-3-12 Bob@2 CT[Alpha] r3 10000..13000 t11500 p11180 "
      "kills(11500 Dave#76561198000000004 AK-47, 11600 Erin AK-47) buy(full 12000 3)",
      "d-3-13-teamkill-11700-12 Carl@3 CT[Alpha] r3 10000..13000 t11700 p11380 teamkill(11700 Bob AK-47)",
      "d-3-76561198000000001 Alice#76561198000000001@1 CT[Alpha] r3 10000..13000 t11800 p11480 "
      "clutch(1@11800)",
      "d-3-76561198000000001-teamkill-11800-13 Alice#76561198000000001@1 CT[Alpha] r3 10000..13000 "
      "t11800 p11480 teamkill(11800 Carl AK-47)"}},
};

INSTANTIATE_TEST_SUITE_P(Scripts, MomentsTest, ::testing::ValuesIn(kMomentCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrum::testing
