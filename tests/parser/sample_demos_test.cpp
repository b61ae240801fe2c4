// The real sample demos: every value here was read off them by hand or by
// an independent decoder. Skipped when the shared demo folder is absent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "parser/demo_parser.h"

namespace {

namespace fs = std::filesystem;

fs::path demoDir() { return fs::path(KESTRUM_SHARED_DEMOS); }

#define SKIP_WITHOUT_DEMOS()                                                                     \
  if (!fs::is_directory(demoDir()))                                                              \
    GTEST_SKIP() << "sample demos not found at " << demoDir().string()                           \
                 << " (set KESTRUM_SHARED_DEMOS to the folder of real CS2 demos)"

struct Sample {
  const char* file;
  const char* map;
  int32_t build;
  int64_t lastTick;
  int64_t packets;
  int64_t creates, updates, deletes, gameEvents;
  size_t entitiesAtEnd;
  bool freeze;
  int64_t gamePhase;
  const char* maxRounds;  // nullptr: not known
  std::vector<const char*> names;  // slot order, recording client included
  int recorderSlot;
};

const std::vector<Sample>& samples() {
  static const std::vector<Sample> all = {
      {"cs2_14011_cs_italy_dm.dem", "cs_italy", 14011, 391, 391, 601, 6692, 1, 50, 600, false, 1, nullptr,
       {"Partridge", "Maru", "Greymouth", "Adonis", "Dashen", "Oli", "Mayer", "Miguel", "Bassey", "Waldo", "DemoRecorder"}, 10},
      {"cs2_14065_de_nuke.dem", "de_nuke", 14065, 185, 185, 264, 1867, 0, 6, 264, false, 2, "24",
       {"Partridge", "Ulric", "Hastings", "Bassey", "Waldo", "Larry", "Walt", "Rivers", "York", "Vox", "DemoRecorder"}, 10},
      {"cs2_14090_cs_italy_dm.dem", "cs_italy", 14090, 572, 552, 763, 15210, 328, 224, 435, false, 1, nullptr,
       {"Partridge", "DemoRecorder", "York", "Oli", "Clarence", "Greymouth", "Vox", "Colin", "Ferris", "Walt", "Efe"}, 1},
      {"cs2_14132_de_ancient.dem", "de_ancient", 14132, 125, 125, 187, 2614, 0, 1, 187, true, 2, "24",
       {"Partridge", "Dayo", "Vox", "Clarence", "Mayer", "Dashen", "Walt", "Opie", "Harvey", "Colin", "DemoRecorder"}, 10},
      {"cs2_14150_ag2_de_train_dm.dem", "de_train", 14150, 154, 154, 334, 7451, 0, 43, 334, false, 1, nullptr,
       {"Partridge", "Wesley", "Larry", "Niles", "Azul", "Uri", "Mayer", "Dashen", "Rivers", "Colin", "DemoRecorder"}, 10},
      {"cs2_14155_de_dust2.dem", "de_dust2", 14155, 161, 161, 176, 3372, 0, 1, 176, true, 2, "24",
       {"Partridge", "York", "Panama", "Wesley", "Telsen", "Walt", "Maru", "Rivers", "Uri", "Ulric", "DemoRecorder"}, 10},
      {"cs2_14160_de_dust2.dem", "de_dust2", 14160, 156, 156, 176, 3267, 0, 1, 176, true, 2, "24",
       {"Partridge", "Harvey", "Ulric", "Bassey", "Tony", "Rivers", "Opie", "Azul", "Larry", "Wesley", "DemoRecorder"}, 10},
  };
  return all;
}

constexpr uint64_t kPartridge = 76561197966986733ull;

TEST(SampleDemos, HeaderStateAndStreamMatchTheReference) {
  SKIP_WITHOUT_DEMOS();
  for (const Sample& s : samples()) {
    SCOPED_TRACE(s.file);
    dem::Settings settings;
    settings.strict = true;  // every entity payload consumed to within 8 bits
    dem::DemoParser parser(settings);
    std::optional<std::string> map;
    auto status = parser.run((demoDir() / s.file).string(), [&](dem::Parser& p) {
      p.onFileHeader([&](const dem::FileHeader& h) { map = h.mapName; });
    });
    ASSERT_TRUE(status) << status.error().message();
    EXPECT_EQ(map, s.map);
    EXPECT_EQ(parser.header().networkProtocol, s.build);
    EXPECT_EQ(parser.header().playbackTicks, s.lastTick);
    EXPECT_EQ(parser.ingameTick(), s.lastTick);
    EXPECT_EQ(parser.netTick() - parser.ingameTick(), parser.header().serverStartTick);
    EXPECT_DOUBLE_EQ(parser.tickRate(), 64.0);
    EXPECT_EQ(parser.stats().packets, s.packets);
    EXPECT_LT(parser.stats().maxPacketLeftoverBits, 8u);
    EXPECT_LT(parser.entities().maxLeftoverBits(), 8u);
    const auto& es = parser.entities().stats();
    EXPECT_EQ(es.creates, s.creates);
    EXPECT_EQ(es.updates, s.updates);
    EXPECT_EQ(es.deletes, s.deletes);
    EXPECT_EQ(parser.stats().gameEvents, s.gameEvents);
    EXPECT_EQ(parser.entities().count(), s.entitiesAtEnd);

    EXPECT_FALSE(parser.isWarmupPeriod());
    EXPECT_TRUE(parser.isMatchStarted());
    EXPECT_EQ(parser.totalRoundsPlayed(), 0);
    ASSERT_NE(parser.gameRules(), nullptr);
    EXPECT_EQ(parser.gameRules()->prop(dem::kPropFreeze) != 0, s.freeze);
    EXPECT_EQ(parser.gameRules()->prop(dem::kPropGamePhase), s.gamePhase);
    EXPECT_EQ(parser.gameRules()->prop(dem::kPropRoundStartCount), 1);
    auto maxRounds = parser.convar("mp_maxrounds");
    if (s.maxRounds) {
      EXPECT_EQ(maxRounds, s.maxRounds);
    } else {
      EXPECT_FALSE(maxRounds);
    }

    for (int side = 0; side <= 3; ++side) {
      auto team = parser.team(side);
      ASSERT_TRUE(team) << side;
      EXPECT_TRUE(team->hasEntity);
      EXPECT_EQ(team->clanName, "");
    }

    auto players = parser.allPlayers();
    ASSERT_EQ(players.size(), s.names.size());
    for (size_t slot = 0; slot < players.size(); ++slot) {
      const dem::Player& p = players[slot];
      EXPECT_EQ(p.name, s.names[slot]) << slot;
      EXPECT_EQ(p.entityIndex, static_cast<int64_t>(slot) + 1);
      EXPECT_EQ(p.userId, static_cast<int32_t>(slot));
      EXPECT_EQ(p.steamID, slot == 0 ? kPartridge : 0u) << p.name;
    }
    EXPECT_EQ(players[static_cast<size_t>(s.recorderSlot)].side, 0);
    auto participants = parser.participants();
    EXPECT_EQ(participants.size(), 10u);
    for (const auto& p : participants) {
      EXPECT_NE(p.name, "DemoRecorder");
      EXPECT_TRUE(p.side == 2 || p.side == 3) << p.name;
    }
  }
}

TEST(SampleDemos, FinalSidesOf14011) {
  SKIP_WITHOUT_DEMOS();
  dem::DemoParser parser(dem::Settings{});
  ASSERT_TRUE(parser.run((demoDir() / "cs2_14011_cs_italy_dm.dem").string(), {}));
  const int want[] = {2, 3, 2, 3, 3, 2, 2, 3, 2, 3, 0};
  auto players = parser.allPlayers();
  ASSERT_EQ(players.size(), std::size(want));
  for (size_t i = 0; i < players.size(); ++i) EXPECT_EQ(players[i].side, want[i]) << players[i].name;
}

std::vector<std::string> events(const std::string& file) {
  std::vector<std::string> out;
  const dem::Parser* parser = nullptr;
  auto tick = [&parser] { return std::to_string(parser->state().ingameTick()) + " "; };
  auto status = dem::parseFile((demoDir() / file).string(), dem::Settings{}, [&](dem::Parser& p) {
    parser = &p;
    p.onRoundStart([&](const dem::RoundStart&) { out.push_back(tick() + "round_start"); });
    p.onFreezeTimeEnd([&](const dem::FreezeTimeEnd&) { out.push_back(tick() + "freeze_end"); });
    p.onRoundEnd([&](const dem::RoundEnd&) { out.push_back(tick() + "round_end"); });
    p.onPlayerDisconnected([&](const dem::PlayerDisconnected&) { out.push_back(tick() + "disconnect"); });
    p.onKill([&](const dem::Kill& k) {
      std::string s = tick() + "kill " + (k.victim ? k.victim->name + "/" + std::to_string(k.victim->side) : "-") +
                      " by " + (k.killer ? k.killer->name + "/" + std::to_string(k.killer->side) : "-") + " " +
                      (k.weapon ? std::string(k.weapon->displayName()) : "-") + (k.headshot ? " hs" : "");
      out.push_back(s);
    });
  });
  EXPECT_TRUE(status) << file << ": " << status.error().message();
  return out;
}

TEST(SampleDemos, NativeAndSynthesisedEvents) {
  SKIP_WITHOUT_DEMOS();
  using V = std::vector<std::string>;
  // The freeze ends at a restart, then begin_new_match moves the round
  // counter (a round start without a round_start event), then two kills.
  EXPECT_EQ(events("cs2_14090_cs_italy_dm.dem"),
            (V{"70 freeze_end", "76 round_start", "363 kill Partridge/3 by Ferris/2 Galil AR",
               "464 kill Vox/3 by Walt/2 AK-47"}));
  // The native round_freeze_end and the game-rules change in one command: once.
  EXPECT_EQ(events("cs2_14065_de_nuke.dem"), (V{"142 freeze_end"}));
  // A prop killed by a player is no kill.
  EXPECT_EQ(events("cs2_14011_cs_italy_dm.dem"), V{});
  for (const char* quiet : {"cs2_14132_de_ancient.dem", "cs2_14155_de_dust2.dem", "cs2_14160_de_dust2.dem"})
    EXPECT_EQ(events(quiet), V{}) << quiet;
}

TEST(SampleDemos, DeathEventCarriesTheKillsDistance) {
  SKIP_WITHOUT_DEMOS();
  // The first kill of 14090 was made from 15.10 m, as its death event says.
  std::vector<float> distances;
  auto status = dem::parseFile((demoDir() / "cs2_14090_cs_italy_dm.dem").string(), dem::Settings{},
                               [&](dem::Parser& p) {
                                 p.onKill([&](const dem::Kill& k) { distances.push_back(k.distance); });
                               });
  ASSERT_TRUE(status) << status.error().message();
  ASSERT_EQ(distances.size(), 2u);
  EXPECT_NEAR(distances[0], 15.10f, 0.005f);
  EXPECT_GT(distances[1], 0.0f);
}

TEST(SampleDemos, OtherGamesAreRefused) {
  SKIP_WITHOUT_DEMOS();
  for (const auto& entry : fs::directory_iterator(demoDir() / "not_cs2")) {
    if (entry.path().extension() != ".dem") continue;
    auto s = dem::parseFile(entry.path().string(), {}, {});
    ASSERT_FALSE(s) << entry.path();
    EXPECT_EQ(s.error().message(), "failed to parse demo: not a CS2 demo (no CS2 player or game-rules classes)");
  }
}

TEST(SampleDemos, TruncatedAndCorruptedCopiesFailCleanly) {
  SKIP_WITHOUT_DEMOS();
  std::ifstream in(demoDir() / "cs2_14160_de_dust2.dem", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 100000u);
  auto dir = fs::temp_directory_path() / "dem-corrupt-test";
  fs::create_directories(dir);
  auto parseBytes = [&](const std::string& name, const std::string& data) {
    auto path = dir / name;
    std::ofstream(path, std::ios::binary) << data;
    return dem::parseFile(path.string(), dem::Settings{}, [](dem::Parser& p) {
      p.onKill([&p](const dem::Kill&) { (void)p.state().participants(); });
    });
  };
  for (size_t cut : {size_t{20}, size_t{5000}, bytes.size() / 3, bytes.size() / 2, bytes.size() - 40}) {
    auto s = parseBytes("cut.dem", bytes.substr(0, cut));
    ASSERT_FALSE(s) << "cut at " << cut;
    EXPECT_TRUE(s.error().message().starts_with("failed to parse demo: ")) << s.error().message();
  }
  // Flipped bytes spread over the file: an error or a parse, never a crash
  // (the sanitizer build turns any bad access into a failure).
  for (size_t step : {size_t{997}, size_t{7919}, size_t{31337}}) {
    std::string damaged = bytes;
    for (size_t i = 16 + step; i < damaged.size(); i += step) damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    (void)parseBytes("flipped.dem", damaged);
  }
  fs::remove_all(dir);
}

}  // namespace
