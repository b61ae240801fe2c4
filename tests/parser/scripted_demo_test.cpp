// Behaviour the sample demos cannot show (they hold no finished round),
// scripted with small demos built in memory.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "parser/demo_parser.h"
#include "demo_builder.h"

namespace {

using namespace demtest;

const std::vector<Player> kPlayers = {
    {0, "Alice", 76561197960265729ull, 3}, {1, "BotBob", 0, 2}, {2, "BotCid", 0, 3}, {3, "Dora", 76561197960265730ull, 2}};

// Every delivered event as one line of text.
struct Recorder {
  std::vector<std::string> lines;
  std::vector<dem::Kill> kills;
  std::vector<std::vector<dem::Player>> participantsAtFreezeEnd;
  std::function<void()> onKill;  // also called at each kill

  kestrum::Status run(const std::string& bytes, dem::Settings settings = {},
                      dem::CoreBudget& cores = dem::CoreBudget::process()) {
    settings.strict = true;
    dem::DemoParser parser(settings, cores);
    auto tick = [&](const dem::Parser& p) { return std::to_string(p.state().ingameTick()); };
    return parser.runMemory({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, [&](dem::Parser& p) {
      p.onRoundStart([&](const dem::RoundStart&) { lines.push_back(tick(p) + " round_start"); });
      p.onFreezeTimeEnd([&](const dem::FreezeTimeEnd&) {
        lines.push_back(tick(p) + " freeze_end");
        participantsAtFreezeEnd.push_back(p.state().participants());
      });
      p.onKill([&](const dem::Kill& k) {
        if (onKill) onKill();
        kills.push_back(k);
        lines.push_back(tick(p) + " kill " + (k.victim ? k.victim->name : "-") + " by " +
                        (k.killer ? k.killer->name : "-"));
      });
      p.onPlayerDisconnected([&](const dem::PlayerDisconnected& d) {
        lines.push_back(tick(p) + " disconnect " + (d.player ? d.player->name : "-"));
      });
      p.onRoundEnd([&](const dem::RoundEnd& e) {
        lines.push_back(tick(p) + " round_end " + std::to_string(e.reason) + " " + std::to_string(e.winner));
      });
    });
  }
};

using Lines = std::vector<std::string>;

TEST(ScriptedDemo, RoundEventsComeFromTheGameRulesInTickOrder) {
  DemoBuilder b;
  b.signon("de_test", kPlayers);
  EntityRecords init = initialEntities(kPlayers);
  b.tick(1, &init);  // values of a create are the starting state, not events
  EntityRecords freeze;
  freeze.update(70, {boolAt(rules(kFreeze), false)});
  b.tick(2, &freeze, {DemoBuilder::event(kEventFreezeEnd, {})});  // one freeze end, not two
  // The round-ending kill and the counter change arrive in one packet.
  EntityRecords end;
  end.update(70, {uintAt(rules(kRoundEndCount), 1), sintAt(rules(kEndWinner), 3), sintAt(rules(kEndReason), 8)});
  b.tick(3, &end, {DemoBuilder::kill(1, 0, "ak47", true)});
  // A native round_start while the counters exist must not double the event.
  EntityRecords start;
  start.update(70, {boolAt(rules(kFreeze), true), uintAt(rules(kRoundStartCount), 1)});
  b.tick(4, &start, {DemoBuilder::event(kEventRoundStart, {})});
  EntityRecords freeze2;
  freeze2.update(70, {boolAt(rules(kFreeze), false)});
  b.tick(5, &freeze2);
  b.stop(5);

  Recorder r;
  auto s = r.run(b.bytes());
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_EQ(r.lines, (Lines{"2 freeze_end", "3 kill BotBob by Alice", "3 round_end 8 3", "4 round_start", "5 freeze_end"}));
}

TEST(ScriptedDemo, CounterWrapStillStartsARound) {
  DemoBuilder b;
  b.signon("de_test", kPlayers);
  EntityRecords init = initialEntities(kPlayers);
  b.tick(1, &init);
  EntityRecords to255;
  to255.update(70, {uintAt(rules(kRoundStartCount), 255)});
  b.tick(2, &to255);
  EntityRecords wrap;
  wrap.update(70, {uintAt(rules(kRoundStartCount), 0)});
  b.tick(3, &wrap);
  EntityRecords same;
  same.update(70, {uintAt(rules(kRoundStartCount), 0)});  // sent again, unchanged
  b.tick(4, &same);
  b.stop(4);
  Recorder r;
  ASSERT_TRUE(r.run(b.bytes()));
  EXPECT_EQ(r.lines, (Lines{"2 round_start", "3 round_start"}));
}

TEST(ScriptedDemo, OlderDemosUseTheNativeRoundEvents) {
  DemoBuilder b;
  b.signon("de_test", kPlayers, /*roundEventsFromRules=*/false);
  EntityRecords init = initialEntities(kPlayers);
  b.tick(1, &init, {DemoBuilder::event(kEventRoundStart, {})});
  b.tick(2, nullptr, {DemoBuilder::event(kEventFreezeEnd, {})});
  b.tick(3, nullptr, {DemoBuilder::event(kEventRoundEnd, {byteKey(2), byteKey(9)})});
  b.stop(3);
  Recorder r;
  auto s = r.run(b.bytes());
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_EQ(r.lines, (Lines{"1 round_start", "2 freeze_end", "3 round_end 9 2"}));
}

TEST(ScriptedDemo, KillPlayersAreResolvedWhenTheEventArrives) {
  DemoBuilder b;
  b.signon("de_test", kPlayers);
  EntityRecords init = initialEntities(kPlayers);
  b.tick(1, &init);
  // The killer's controller is deleted in the same packet as the kill.
  EntityRecords gone;
  gone.update(2, {boolAt({kCtrlAlive}, false)}).remove(4);
  b.tick(2, &gone, {DemoBuilder::kill(1, 3, "knife_butterfly", false)});
  b.tick(3, nullptr, {DemoBuilder::kill(2, 65535, "", false), DemoBuilder::event(kEventDisconnect, {slotKey(3)})});
  b.stop(3);
  Recorder r;
  auto s = r.run(b.bytes());
  ASSERT_TRUE(s) << s.error().message();
  ASSERT_EQ(r.kills.size(), 2u);
  const dem::Kill& knife = r.kills[0];
  ASSERT_TRUE(knife.victim && knife.killer);
  EXPECT_EQ(knife.victim->name, "BotBob");
  EXPECT_EQ(knife.victim->steamID, 0u);
  EXPECT_EQ(knife.victim->userId, 1);
  EXPECT_EQ(knife.victim->entityIndex, 2);
  EXPECT_EQ(knife.killer->name, "Dora");
  EXPECT_EQ(knife.killer->steamID, 76561197960265730ull);
  EXPECT_EQ(knife.killer->side, 2);
  EXPECT_EQ(knife.killer->equipmentValue, 1003);
  ASSERT_TRUE(knife.weapon);
  EXPECT_TRUE(knife.weapon->isKnife());
  EXPECT_EQ(knife.weapon->displayName(), "Knife");
  // No attacker and no weapon: the event still comes, with neither.
  EXPECT_FALSE(r.kills[1].killer);
  EXPECT_FALSE(r.kills[1].weapon);
  EXPECT_EQ(r.lines.back(), "3 disconnect -");  // its controller is gone by then
}

TEST(ScriptedDemo, ReadingAheadOrNotGivesTheSameEvents) {
  // Enough ticks for many read-ahead batches, a kill now and then.
  DemoBuilder b;
  b.signon("de_test", kPlayers);
  EntityRecords init = initialEntities(kPlayers);
  b.tick(1, &init);
  for (uint32_t t = 2; t < 1500; ++t) {
    EntityRecords move;
    move.update(100 + t % 4, {uintAt({kPawnEquipment}, t)});
    if (t % 300 == 0) b.tick(t, &move, {DemoBuilder::kill(1 + t / 300 % 3, 0, "ak47", t % 600 == 0)});
    else b.tick(t, &move);
  }
  b.stop(1500);
  const std::string whole = b.bytes();
  for (const std::string& bytes : {whole, whole.substr(0, whole.size() * 3 / 4)}) {
    dem::CoreBudget oneCore(1), twoCores(2);
    Recorder inline_, ahead;
    auto inlineStatus = inline_.run(bytes, {}, oneCore);
    // While the parse reads ahead it holds both cores; once done, neither.
    bool probeReadsAhead = true;
    ahead.onKill = [&] { probeReadsAhead = dem::CoreBudget::Share(twoCores).readAhead(); };
    auto aheadStatus = ahead.run(bytes, {}, twoCores);
    EXPECT_FALSE(probeReadsAhead);
    EXPECT_TRUE(dem::CoreBudget::Share(twoCores).readAhead());
    EXPECT_GE(inline_.lines.size(), 3u);
    EXPECT_EQ(ahead.lines, inline_.lines);
    auto equipment = [](const Recorder& r) {
      std::vector<int64_t> v;
      for (const dem::Kill& k : r.kills) v.push_back(k.killer ? k.killer->equipmentValue : -1);
      return v;
    };
    EXPECT_EQ(equipment(ahead), equipment(inline_));
    auto outcome = [](const kestrum::Status& s) { return s ? std::string("ok") : s.error().message(); };
    EXPECT_EQ(outcome(aheadStatus), outcome(inlineStatus));
  }
}

TEST(ScriptedDemo, AStopFlagEndsTheParseAtTheNextCommand) {
  DemoBuilder b;
  b.signon("de_test", kPlayers);
  EntityRecords init = initialEntities(kPlayers);
  b.tick(1, &init);
  for (uint32_t t = 2; t < 400; ++t) {
    if (t % 100 == 0) b.tick(t, nullptr, {DemoBuilder::kill(1, 0, "ak47", false)});
    else b.tick(t, nullptr);
  }
  b.stop(400);
  for (const int cores : {1, 2}) {
    SCOPED_TRACE(cores == 1 ? "reading inline" : "reading ahead");
    dem::CoreBudget budget(cores);
    std::atomic<bool> stop{false};
    Recorder r;
    // Raised by the first kill's handler: the kill's own command is done,
    // nothing after it is delivered.
    r.onKill = [&] { stop = true; };
    const auto s = r.run(b.bytes(), dem::Settings{.stop = &stop}, budget);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message(), dem::kParseStopped);
    EXPECT_EQ(r.kills.size(), 1u);
  }
}

TEST(ScriptedDemo, StateSeenFromAHandler) {
  std::vector<Player> players = kPlayers;
  players.push_back({4, "Watcher", 76561197960265731ull, 1});
  players.push_back({63, "Recorder", 0, 0});
  DemoBuilder b;
  b.signon("de_test", players);
  EntityRecords init = initialEntities(players, " Alpha ", "Beta");
  b.tick(1, &init);
  EntityRecords freeze;
  freeze.update(2, {boolAt({kCtrlAlive}, false)});
  freeze.update(70, {boolAt(rules(kFreeze), false)});
  b.tick(2, &freeze);
  b.stop(2);

  dem::DemoParser parser(dem::Settings{true});
  std::vector<dem::Player> seen;
  std::optional<dem::TeamState> ct, t, none;
  std::optional<std::string> freezetime, maxRounds;
  std::optional<std::string> map;
  const std::string& bytes = b.bytes();
  auto s = parser.runMemory({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, [&](dem::Parser& p) {
    p.onFileHeader([&](const dem::FileHeader& h) { map = h.mapName; });
    p.onFreezeTimeEnd([&](const dem::FreezeTimeEnd&) {
      seen = p.state().participants();
      ct = p.state().team(3);
      t = p.state().team(2);
      none = p.state().team(7);
      freezetime = p.state().convar("mp_freezetime");
      maxRounds = p.state().convar("mp_maxrounds");
      EXPECT_FALSE(p.state().isWarmupPeriod());
      EXPECT_TRUE(p.state().isMatchStarted());
      EXPECT_EQ(p.state().ingameTick(), 2);
    });
  });
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_EQ(map, "de_test");
  EXPECT_DOUBLE_EQ(parser.tickRate(), 64.0);
  // Sides 2 and 3 only: the spectator and the recording client are left out.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].name, "Alice");
  EXPECT_EQ(seen[1].name, "BotBob");
  EXPECT_FALSE(seen[1].alive);
  EXPECT_TRUE(seen[0].alive);
  EXPECT_EQ(seen[3].equipmentValue, 1003);
  ASSERT_TRUE(ct && t);
  EXPECT_EQ(ct->clanName, " Alpha ");
  EXPECT_EQ(t->clanName, "Beta");
  EXPECT_FALSE(none);
  EXPECT_EQ(freezetime, "15");
  EXPECT_FALSE(maxRounds);
}

TEST(ScriptedDemo, MatchEndConditionsStandInForAMissingRoundLimit) {
  auto run = [](bool withConvar) {
    DemoBuilder b;
    b.signon("de_test", kPlayers);
    std::vector<std::pair<uint32_t, std::string>> msgs = {
        {dem::kMatchEndConditions, ProtoWriter().varint(2, 30).str()}};
    if (withConvar) {
      ProtoWriter cvars;
      cvars.message(1, ProtoWriter().bytes(1, "mp_maxrounds").bytes(2, "16"));
      msgs.emplace_back(dem::kNetSetConVar, ProtoWriter().message(1, cvars).str());
    }
    b.command(dem::kDemPacket, 1, DemoBuilder::packet(msgs));
    b.stop(1);
    dem::DemoParser parser(dem::Settings{});
    auto s = parser.runMemory({reinterpret_cast<const uint8_t*>(b.bytes().data()), b.bytes().size()}, {});
    EXPECT_TRUE(s);
    return parser.convar("mp_maxrounds");
  };
  EXPECT_EQ(run(false), "30");
  EXPECT_EQ(run(true), "16");
}

}  // namespace
