// Every scenario script, written by the demo writer and read back by the
// product's parser in strict mode, must give back what the script says:
// the kills, disconnects and round events at their ticks.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "parser/equipment.h"
#include "parser/parser.h"
#include "match_script.h"
#include "match_writer.h"

namespace demowriter {
namespace {

namespace fs = std::filesystem;

std::string line(const char* fmt, int64_t tick, const std::string& rest) {
  char buf[32];
  std::snprintf(buf, sizeof buf, fmt, static_cast<long long>(tick));
  return buf + rest;
}

// A kill's context as short words, for either side of the comparison.
std::string context(bool hs, bool wallbang, bool noScope, bool smoke, bool blind, bool air, float distance) {
  std::string out;
  if (hs) out += " hs";
  if (wallbang) out += " wallbang";
  if (noScope) out += " noscope";
  if (smoke) out += " smoke";
  if (blind) out += " blind";
  if (air) out += " air";
  if (distance != 0) {
    char buf[32];
    std::snprintf(buf, sizeof buf, " %.1fm", static_cast<double>(distance));
    out += buf;
  }
  return out;
}

// The events a reader should report, straight from the script.
std::vector<std::string> expected(const MatchScript& s) {
  std::vector<std::string> out;
  for (const ScriptEvent& e : s.timeline) {
    const auto& a = e.args;
    if (e.verb == "round_start") out.push_back(line("%lld round_start", e.tick, ""));
    if (e.verb == "freeze_end") out.push_back(line("%lld freeze_end", e.tick, ""));
    if (e.verb == "round_end") {
      int winner = a[0] == "T" ? kSideT : a[0] == "CT" ? kSideCT : 1;
      out.push_back(line("%lld round_end ", e.tick, a[1] + " " + std::to_string(winner)));
    }
    if (e.verb == "disconnect") out.push_back(line("%lld disconnect ", e.tick, a[0]));
    if (e.verb == "kill" || e.verb == "suicide") {
      bool suicide = e.verb == "suicide";
      std::string killer = suicide ? a[0] : a[0] == "world" ? "-" : a[0];
      std::string victim = suicide ? a[0] : a[1];
      std::string weapon(dem::equipmentName(dem::equipmentFromEventName(suicide ? a[1] : a[2])));
      KillFlags f = suicide ? KillFlags{} : parseKillFlags(a, 3).value_or(KillFlags{});
      out.push_back(line("%lld kill ", e.tick,
                         killer + " " + victim + " " + weapon +
                             context(f.headshot, f.wallbang, f.noScope, f.smoke, f.blind, f.air, f.distance)));
    }
  }
  return out;
}

std::string nameOf(const std::optional<dem::Player>& p) { return p ? p->name : "-"; }

TEST(ScenarioReadBack, ParserReportsWhatEachScriptSays) {
  const fs::path folder = fs::path(KESTRUM_SOURCE_DIR) / "tests" / "fixtures" / "scenarios";
  const fs::path out = fs::temp_directory_path() / ("kestrum-readback-" + std::to_string(std::random_device{}()));
  fs::create_directories(out);
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".match") continue;
    ++seen;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    auto script = parseMatchScript(text.str());
    ASSERT_TRUE(script) << script.error().message();
    auto demo = writeMatch(*script);
    ASSERT_TRUE(demo) << demo.error().message();
    fs::path file = out / (entry.path().stem().string() + ".dem");
    std::ofstream(file, std::ios::binary).write(demo->data(), static_cast<std::streamsize>(demo->size()));

    std::vector<std::string> got;
    std::string map;
    dem::Settings settings;
    settings.strict = true;
    auto status = dem::parseFile(file.string(), settings, [&](dem::Parser& p) {
      p.onFileHeader([&](const dem::FileHeader& h) { map = h.mapName.value_or(""); });
      p.onRoundStart([&](const dem::RoundStart&) { got.push_back(line("%lld round_start", p.state().ingameTick(), "")); });
      p.onFreezeTimeEnd([&](const dem::FreezeTimeEnd&) { got.push_back(line("%lld freeze_end", p.state().ingameTick(), "")); });
      p.onRoundEnd([&](const dem::RoundEnd& r) {
        got.push_back(line("%lld round_end ", p.state().ingameTick(),
                           std::to_string(r.reason) + " " + std::to_string(r.winner)));
      });
      p.onPlayerDisconnected([&](const dem::PlayerDisconnected& d) {
        got.push_back(line("%lld disconnect ", p.state().ingameTick(), nameOf(d.player)));
      });
      p.onKill([&](const dem::Kill& k) {
        std::string weapon = k.weapon ? std::string(k.weapon->displayName()) : "-";
        got.push_back(line("%lld kill ", p.state().ingameTick(),
                           nameOf(k.killer) + " " + nameOf(k.victim) + " " + weapon +
                               context(k.headshot, k.penetrated > 0, k.noScope, k.throughSmoke,
                                       k.attackerBlind, k.attackerInAir, k.distance)));
      });
    });
    ASSERT_TRUE(status) << status.error().message();
    EXPECT_EQ(map, script->map);
    EXPECT_EQ(got, expected(*script));
  }
  EXPECT_GT(seen, 20);
  fs::remove_all(out);
}

}  // namespace
}  // namespace demowriter
