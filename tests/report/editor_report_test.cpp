#include "report/editor_report.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_folder.h"

namespace kestrum {
namespace {

using testing::readFile;

Frag frag(int64_t tick, std::string victim, std::string weapon, bool headshot = false) {
  Frag f;
  f.Tick = tick;
  f.Victim = std::move(victim);
  f.Weapon = std::move(weapon);
  f.Headshot = headshot;
  return f;
}

DemoInfo demo(std::string id, std::string name, std::string match, std::string map, double rate) {
  DemoInfo d;
  d.ID = DemoID::unchecked(id);
  d.Name = std::move(name);
  d.Match = std::move(match);
  d.Map = std::move(map);
  d.TickRate = rate;
  return d;
}

Moment moment(std::string player, std::string side, int64_t round, int64_t tick, int64_t preview) {
  Moment m;
  m.Player = std::move(player);
  m.Side = std::move(side);
  m.Round = round;
  m.Tick = tick;
  m.PreviewTick = preview;
  return m;
}

// Five favourites over three demos, two of which share a file name; one
// moment of each kind the report marks.
Session fixtureSession() {
  const DemoInfo inferno = demo("0000000000000000000000000000000a", "a_match.dem",
                                "Alpha vs Bravo", "de_inferno", 64);
  const DemoInfo nuke = demo("2000000000000000000000000000000b", "a_match.dem", "Alpha vs Bravo",
                             "de_nuke", 128);
  const DemoInfo mirage = demo("1000000000000000000000000000000c", "b_match.dem",
                               "Gamma vs Delta", "de_mirage", 64);

  Moment clutch = moment("s1mple", "CT", 7, 40000, 39680);
  clutch.Clutch = Clutch{3, 38400};
  Moment teamKill = moment("Игрок", "T", 15, 100000, 99000);
  teamKill.Kills = {frag(99500, "v1", "AK-47", true), frag(99800, "v2", "AK-47")};
  teamKill.TeamKill = frag(100000, "mate", "Glock-18");
  Moment threeKills = moment("zeus", "CT", 12, 70000, 69500);
  threeKills.Kills = {frag(69600, "a", "M4A1-S", true), frag(69700, "b", "M4A1-S"),
                      frag(70000, "c", "Desert Eagle", true)};
  Moment knife = moment("zeus", "T", 3, 20000, 19680);
  knife.Knife = true;
  knife.Kills = {frag(20000, "knifed", "Knife", true)};
  Moment twoKills = moment("ropz", "T", 3, 25000, 24680);
  twoKills.Kills = {frag(24800, "x", "AWP"), frag(24802, "y", "")};
  // Every word of a kill's context, and a distance that is a whole number.
  twoKills.Kills[0].NoScope = twoKills.Kills[0].Blind = twoKills.Kills[0].InAir = true;
  twoKills.Kills[0].Distance = 3.2;
  threeKills.Kills[1].Wallbang = threeKills.Kills[1].ThroughSmoke = true;
  threeKills.Kills[1].Distance = 27.5;
  threeKills.Kills[2].Distance = 40;
  // The farthest a kill can be, and one from a broken demo, starred before
  // analyses dropped such distances: it shows none.
  threeKills.Kills[0].Distance = 1000;
  twoKills.Kills[1].Distance = 1000.5;
  // The kills' time: 6.25 s lies halfway between two tenths and goes up, as
  // on a card; 2 ticks are too short to show in tenths.
  threeKills.Duration = 400;
  threeKills.Opening = true;
  twoKills.Duration = 2;

  Session s;
  s.ID = "0007";
  // Keys in an order unlike the report's, so that only the sort can put
  // the moments right.
  s.Favorites = std::make_shared<const std::map<std::string, Favorite>>(
      std::map<std::string, Favorite>{
          {"m1", {mirage, threeKills}},
          {"m2", {nuke, teamKill}},
          {"m3", {mirage, twoKills}},
          {"m4", {inferno, clutch}},
          {"m5", {mirage, knife}},
      });
  s.Ratings = std::make_shared<const std::map<std::string, int64_t>>(
      std::map<std::string, int64_t>{{"m1", 5}, {"m2", 0}, {"m5", 4}, {"gone", 3}});
  // Crosses and hidden demos change nothing.
  s.Rejected = std::make_shared<const std::map<std::string, bool>>(
      std::map<std::string, bool>{{"m3", true}});
  s.HiddenDemos = std::make_shared<const std::map<std::string, bool>>(
      std::map<std::string, bool>{{mirage.ID.text(), true}});
  return s;
}

TEST(EditorReport, MatchesTheHandWrittenReportByteForByte) {
  const std::string expected = readFile(std::filesystem::path(KESTRUM_SOURCE_DIR) /
                                        "tests/report/expected/session-0007.txt");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(editorReport(fixtureSession()), expected);
}

// The same report in English: its words, and numbers with a point.
TEST(EditorReport, InEnglishMatchesItsHandWrittenReportByteForByte) {
  const std::string expected = readFile(std::filesystem::path(KESTRUM_SOURCE_DIR) /
                                        "tests/report/expected/session-0007.en.txt");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(editorReport(fixtureSession(), Language::English), expected);
}

TEST(EditorReport, EveryLineEndsWithCarriageReturnAndLineFeed) {
  const std::string report = editorReport(fixtureSession());
  ASSERT_TRUE(report.starts_with("\xEF\xBB\xBF" "CS2 Kestrum\r\n"));
  ASSERT_TRUE(report.ends_with("\r\n"));
  for (size_t at = report.find('\n'); at != std::string::npos; at = report.find('\n', at + 1)) {
    ASSERT_EQ(report[at - 1], '\r') << "line feed at " << at;
  }
}

TEST(EditorReport, ASessionWithoutFavouritesHasOnlyTheHead) {
  Session s;
  s.ID = "0001";
  s.Favorites = std::make_shared<const std::map<std::string, Favorite>>();
  EXPECT_EQ(editorReport(s), "\xEF\xBB\xBF" "CS2 Kestrum\r\nСессия 0001 · моментов 0\r\n");
}

}  // namespace
}  // namespace kestrum
