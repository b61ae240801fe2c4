#include <gtest/gtest.h>

#include "analysis/records.h"
#include "analysis/records_json.h"
#include "test_records.h"

namespace kestrum {
namespace {

using testing::encoded;

// One knife kill with every member set: the golden text below shows the order.
Demo knifeDemo() {
  Demo d;
  d.ID = DemoID::unchecked("0123456789abcdef0123456789abcdef");
  d.Name = "match.dem";
  d.Path = "C:\\demos\\match.dem";
  d.Map = "de_mirage";
  d.Match = "Alpha vs Bravo";
  d.Rounds = 1;
  d.TickRate = 64;
  d.Teams = {"Alpha", "Bravo"};
  Moment m;
  m.ID = "r1-76561198000000001";
  m.Player = "Shooter <1>";
  m.SteamID = "76561198000000001";
  m.ObserverSlot = 3;
  m.Side = "CT";
  m.Team = "Alpha";
  m.Round = 1;
  m.RoundStart = 100;
  m.RoundEnd = 5000;
  m.Tick = 3000;
  m.PreviewTick = 2680;
  m.Kills = {Frag{3000, "Victim", "76561198000000002", "Knife", true, true}};
  m.Knife = true;
  m.OpponentBuy = teamBuy{"eco", 3500, 5};
  d.Moments = {m};
  d.RoundTimeline = {DemoRound{1, 100, 1380, 5000, 5400, 3000, 3}};
  d.EndTick = 9000;
  d.CacheVersion = kCacheVersion;
  return d;
}

TEST(RecordsJson, DemoWithOneKnifeMoment) {
  EXPECT_EQ(encoded(knifeDemo()),
            R"({"id":"0123456789abcdef0123456789abcdef","name":"match.dem","map":"de_mirage",)"
            R"("match":"Alpha vs Bravo","rounds":1,"tickRate":64,"teams":["Alpha","Bravo"],)"
            R"("moments":[{"id":"r1-76561198000000001","player":"Shooter \u003c1\u003e",)"
            R"("steamId":"76561198000000001","observerSlot":3,"side":"CT","team":"Alpha",)"
            R"("round":1,"roundStart":100,"roundEnd":5000,"tick":3000,"previewTick":2680,)"
            R"("kills":[{"tick":3000,"victim":"Victim","victimSteamId":"76561198000000002",)"
            R"("weapon":"Knife","knife":true,"headshot":true}],"knife":true,)"
            R"("opponentBuy":{"kind":"eco","equipment":3500,"players":5}}],)"
            R"("roundTimeline":[{"number":1,"start":100,"live":1380,"end":5000,"nextStart":5400,)"
            R"("actionTick":3000,"observerSlot":3}],"endTick":9000,"cacheVersion":10})"
            "\n");
}

Moment clutchWithoutKill() {
  Moment m;
  m.ID = "c";
  m.Player = "P";
  m.SteamID = "76561198000000009";
  m.Side = "T";
  m.Round = 2;
  m.RoundStart = 10;
  m.RoundEnd = 20;
  m.Tick = 15;
  m.PreviewTick = 5;
  m.Clutch = Clutch{2, 12};
  return m;
}

Moment botMoment() {
  Moment m;
  m.ID = "b";
  m.Player = "BOT Ed";
  m.ObserverSlot = -1;
  m.Side = "CT";
  m.Round = 3;
  m.Kills = {Frag{1, "BOT Al", "", "", false, false},
             Frag{2, "BOT Bo", "", "Glock-18", false, true}};
  return m;
}

Moment teamKillMoment() {
  Moment m;
  m.ID = "t";
  m.Player = "P";
  m.Side = "T";
  m.TeamKill = Frag{7, "Mate", "76561198000000003", "Molotov", false, false};
  return m;
}

Demo emptyDemo() {
  Demo d;
  d.Path = "C:\\demos\\empty.dem";
  d.Name = "empty.dem";
  d.CacheVersion = kCacheVersion;
  return d;
}

// Every context member of a kill and a moment set, in a two-kill moment.
Moment contextMoment() {
  Moment m;
  m.ID = "x";
  m.Player = "P";
  m.Side = "CT";
  m.Kills = {Frag{.Tick = 5, .Victim = "V", .Weapon = "AWP", .Headshot = true, .Wallbang = true,
                  .NoScope = true, .ThroughSmoke = true, .Blind = true, .InAir = true, .Distance = 27.5},
             Frag{.Tick = 205, .Victim = "W", .Weapon = "AWP", .Distance = 40}};
  m.OpponentBuy = teamBuy{"eco", 1000, 5};
  m.Opening = true;
  m.Duration = 200;
  return m;
}

TEST(RecordsJson, OmitRulesOfTheRecords) {
  struct Case {
    const char* name;
    std::string got;
    std::string want;
  };
  const Case cases[] = {
      {"clutch without a kill", encoded(clutchWithoutKill()),
       R"({"id":"c","player":"P","steamId":"76561198000000009","side":"T","round":2,)"
       R"("roundStart":10,"roundEnd":20,"tick":15,"previewTick":5,"kills":[],)"
       R"("clutch":{"opponents":2,"tick":12}})"},
      {"bot moment, negative slot", encoded(botMoment()),
       R"({"id":"b","player":"BOT Ed","steamId":"","observerSlot":-1,"side":"CT","round":3,)"
       R"("roundStart":0,"roundEnd":0,"tick":0,"previewTick":0,)"
       R"("kills":[{"tick":1,"victim":"BOT Al","weapon":""},)"
       R"({"tick":2,"victim":"BOT Bo","weapon":"Glock-18","headshot":true}]})"},
      {"team kill", encoded(teamKillMoment()),
       R"({"id":"t","player":"P","steamId":"","side":"T","round":0,"roundStart":0,)"
       R"("roundEnd":0,"tick":0,"previewTick":0,"kills":[],)"
       R"("teamKill":{"tick":7,"victim":"Mate","victimSteamId":"76561198000000003",)"
       R"("weapon":"Molotov"}})"},
      {"demo without moments or teams", encoded(emptyDemo()),
       R"({"id":"","name":"empty.dem","map":"","match":"","rounds":0,"tickRate":0,)"
       R"("moments":[],"roundTimeline":[],"cacheVersion":10})"},
      {"round with zero ticks", encoded(DemoRound{4, 0, 0, 0, 0, 0, 0}),
       R"({"number":4,"start":0,"live":0,"end":0})"},
      {"round with negative slot", encoded(DemoRound{4, 1, 2, 3, 0, 0, -2}),
       R"({"number":4,"start":1,"live":2,"end":3,"observerSlot":-2})"},
      {"kill and moment context", encoded(contextMoment()),
       R"({"id":"x","player":"P","steamId":"","side":"CT","round":0,"roundStart":0,)"
       R"("roundEnd":0,"tick":0,"previewTick":0,"kills":[{"tick":5,"victim":"V","weapon":"AWP",)"
       R"("headshot":true,"wallbang":true,"noScope":true,"throughSmoke":true,"blind":true,)"
       R"("inAir":true,"distance":27.5},{"tick":205,"victim":"W","weapon":"AWP","distance":40}],)"
       R"("opponentBuy":{"kind":"eco","equipment":1000,"players":5},"opening":true,"duration":200})"},
      {"source", encoded(Source{DemoID::unchecked("id1"), "a.dem", "C:\\a.dem"}), R"({"id":"id1","name":"a.dem"})"},
      {"demo info", encoded(DemoInfo{{DemoID::unchecked("id1"), "a.dem", "C:\\a.dem"}, "de_nuke", "a", 12, 128.5}),
       R"({"id":"id1","name":"a.dem","map":"de_nuke","match":"a","rounds":12,"tickRate":128.5})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got, c.want + "\n") << c.name;
  }
}

template <class T>
T readBack(const T& written) {
  T read;
  const Status s = json::decode(encoded(written), read);
  EXPECT_TRUE(s) << s.error().message();
  return read;
}

TEST(RecordsJson, RoundTripsEqualButForPath) {
  for (const Demo& d : {knifeDemo(), emptyDemo()}) {
    Demo expected = d;
    expected.Path.clear();
    EXPECT_EQ(readBack(d), expected);
  }
  for (const Moment& m : {clutchWithoutKill(), botMoment(), teamKillMoment(), contextMoment()}) {
    EXPECT_EQ(readBack(m), m);
  }
  const DemoInfo info{{DemoID::unchecked("id1"), "a.dem", "C:\\a.dem"}, "de_nuke", "a", 12, 0.1};
  EXPECT_EQ(readBack(info), (DemoInfo{{DemoID::unchecked("id1"), "a.dem", ""}, "de_nuke", "a", 12, 0.1}));
}

TEST(RecordsJson, MomentWrittenBeforeTheKillContextReadsWithItAbsent) {
  Moment read;
  const Status s = json::decode(
      R"({"id":"old","player":"P","steamId":"","side":"T","round":1,"roundStart":0,"roundEnd":9,)"
      R"("tick":3,"previewTick":1,"kills":[{"tick":3,"victim":"V","weapon":"AWP","headshot":true},)"
      R"({"tick":8,"victim":"W","weapon":"AWP"}]})",
      read);
  ASSERT_TRUE(s) << s.error().message();
  ASSERT_EQ(read.Kills.size(), 2u);
  EXPECT_EQ(read.Kills[0], (Frag{.Tick = 3, .Victim = "V", .Weapon = "AWP", .Headshot = true}));
  EXPECT_FALSE(read.Opening);
  EXPECT_EQ(read.Duration, 0);
}

TEST(RecordsJson, PathIsNeverReadFromJson) {
  Demo d;
  ASSERT_TRUE(json::decode(R"({"id":"x","path":"C:\\a.dem","Path":"C:\\b.dem"})", d));
  EXPECT_EQ(d.ID.text(), "x");
  EXPECT_EQ(d.Path, "");
}

}  // namespace
}  // namespace kestrum
