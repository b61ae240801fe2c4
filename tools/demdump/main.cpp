// demdump: prints a demo's header, events and chosen state as JSON lines,
// for comparing with other parsers and for debugging.
//
//   demdump [--strict] [--frames] [--floor] <file.dem>...
//
// One line per event ("header", "round_start", "freeze_end" with the
// participants, "kill", "disconnect", "round_end", "frame" with --frames),
// then one "summary" line with the state at the end and the time the parse
// took. --floor only reads and decompresses the commands (the benchmark's
// floor) and prints one "floor" line. Exit code 1 when a file
// fails to parse; the error is printed as an "error" line.
#include <chrono>
#include <cinttypes>
#include <ctime>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "parser/demo_parser.h"

namespace {

std::string quote(std::string_view s) {
  std::string out = "\"";
  // Reading as unsigned char keeps bytes above 0x7F from comparing as negative with 0x20.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string playerJson(const dem::Player& p) {
  // buf holds every field after the name. The name is quoted separately, since it needs escaping
  // and has no fixed length.
  char buf[160];
  std::snprintf(buf, sizeof buf,
                ",\"steamId\":\"%" PRIu64 "\",\"userId\":%d,\"side\":%d,\"entityIndex\":%" PRId64
                ",\"alive\":%s,\"equipmentValue\":%" PRId64 ",\"connected\":%s}",
                p.steamID, p.userId, p.side, p.entityIndex, p.alive ? "true" : "false", p.equipmentValue,
                p.connected ? "true" : "false");
  // buf starts with a comma and ends with the closing brace, so the result is one complete object.
  return "{\"name\":" + quote(p.name) + buf;
}

// An absent player is printed as JSON null.
std::string optionalPlayer(const std::optional<dem::Player>& p) { return p ? playerJson(*p) : "null"; }

std::string playersJson(const std::vector<dem::Player>& players) {
  std::string out = "[";
  for (size_t i = 0; i < players.size(); ++i) {
    if (i) out += ',';
    out += playerJson(players[i]);
  }
  return out + "]";
}

// Each JSON object goes to stdout as one line.
void line(const std::string& s) {
  std::fputs(s.c_str(), stdout);
  std::fputc('\n', stdout);
}

// The tick is the parser state's in-game tick at the moment the callback runs.
std::string tickField(const dem::Parser& p) { return "\"tick\":" + std::to_string(p.state().ingameTick()); }

int dump(const std::string& path, const dem::Settings& settings, bool frames, bool floorOnly) {
  dem::DemoParser parser(settings);
  // parser.run calls setup with the parser before parsing, and each callback prints its line as
  // its event is reached.
  auto setup = [&](dem::Parser& p) {
    p.onFileHeader([&](const dem::FileHeader& h) {
      line("{\"type\":\"header\",\"file\":" + quote(path) + ",\"map\":" + (h.mapName ? quote(*h.mapName) : "null") + "}");
    });
    // Frame lines are registered only with --frames, so without it no per-frame callback is
    // installed.
    if (frames) p.onFrameDone([&](const dem::FrameDone&) { line("{\"type\":\"frame\"," + tickField(p) + "}"); });
    p.onRoundStart([&](const dem::RoundStart&) { line("{\"type\":\"round_start\"," + tickField(p) + "}"); });
    p.onFreezeTimeEnd([&](const dem::FreezeTimeEnd&) {
      line("{\"type\":\"freeze_end\"," + tickField(p) + ",\"participants\":" + playersJson(p.state().participants()) + "}");
    });
    p.onKill([&](const dem::Kill& k) {
      // A kill without a weapon prints the weapon as null.
      std::string weapon = k.weapon ? quote(k.weapon->displayName()) : "null";
      line("{\"type\":\"kill\"," + tickField(p) + ",\"victim\":" + optionalPlayer(k.victim) +
           ",\"killer\":" + optionalPlayer(k.killer) + ",\"weapon\":" + weapon +
           ",\"headshot\":" + (k.headshot ? "true" : "false") + "}");
    });
    p.onPlayerDisconnected([&](const dem::PlayerDisconnected& d) {
      line("{\"type\":\"disconnect\"," + tickField(p) + ",\"player\":" + optionalPlayer(d.player) + "}");
    });
    p.onRoundEnd([&](const dem::RoundEnd& e) {
      line("{\"type\":\"round_end\"," + tickField(p) + ",\"reason\":" + std::to_string(e.reason) +
           ",\"winner\":" + std::to_string(e.winner) + "}");
    });
  };
  // Both wall time and CPU time cover the whole run, including the printing done by the callbacks.
  auto started = std::chrono::steady_clock::now();
  std::clock_t cpuStarted = std::clock();
  auto status = parser.run(path, setup, floorOnly);
  double parseMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  // std::clock counts process CPU time in CLOCKS_PER_SEC units, and this converts it to
  // milliseconds.
  double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStarted) / CLOCKS_PER_SEC;
  char msText[64];
  // msText holds the parseMs value followed by a complete cpuMs key and value, e.g.
  // 12.345,"cpuMs":11.900. It is therefore appended right after "parseMs":.
  std::snprintf(msText, sizeof msText, "%.3f,\"cpuMs\":%.3f", parseMs, cpuMs);
  // A failed parse prints only an error line and returns 1, with no summary.
  if (!status) {
    line("{\"type\":\"error\",\"file\":" + quote(path) + ",\"error\":" + quote(status.error().message()) + "}");
    return 1;
  }
  // Floor mode prints just the command count and the timings.
  if (floorOnly) {
    line("{\"type\":\"floor\",\"file\":" + quote(path) + ",\"commands\":" + std::to_string(parser.stats().commands) +
         ",\"parseMs\":" + msText + "}");
    return 0;
  }
  const auto& h = parser.header();
  const auto& st = parser.stats();
  const auto& es = parser.entities().stats();
  std::string s = "{\"type\":\"summary\",\"file\":" + quote(path);
  s += std::string(",\"parseMs\":") + msText;
  s += ",\"networkProtocol\":" + std::to_string(h.networkProtocol);
  s += ",\"buildNum\":" + std::to_string(h.buildNum);
  s += ",\"serverStartTick\":" + std::to_string(h.serverStartTick);
  s += ",\"playbackTicks\":" + std::to_string(h.playbackTicks);
  s += ",\"playbackFrames\":" + std::to_string(h.playbackFrames);
  s += ",\"lastTick\":" + std::to_string(st.lastTick);
  s += ",\"netTick\":" + std::to_string(parser.netTick());
  char rate[32];
  std::snprintf(rate, sizeof rate, "%g", parser.tickRate());
  s += ",\"tickRate\":" + std::string(rate);
  s += ",\"commands\":" + std::to_string(st.commands);
  s += ",\"packets\":" + std::to_string(st.packets);
  s += ",\"maxClasses\":" + std::to_string(st.maxClasses);
  s += ",\"playerSlot\":" + std::to_string(st.playerSlot);
  s += ",\"packetEntities\":" + std::to_string(es.packetEntities);
  s += ",\"creates\":" + std::to_string(es.creates);
  s += ",\"updates\":" + std::to_string(es.updates);
  s += ",\"deletes\":" + std::to_string(es.deletes);
  s += ",\"entities\":" + std::to_string(parser.entities().count());
  s += ",\"gameEvents\":" + std::to_string(st.gameEvents);
  s += ",\"maxEntityLeftoverBits\":" + std::to_string(parser.entities().maxLeftoverBits());
  s += ",\"maxPacketLeftoverBits\":" + std::to_string(st.maxPacketLeftoverBits);
  s += std::string(",\"warmup\":") + (parser.isWarmupPeriod() ? "true" : "false");
  s += std::string(",\"matchStarted\":") + (parser.isMatchStarted() ? "true" : "false");
  s += ",\"totalRoundsPlayed\":" + std::to_string(parser.totalRoundsPlayed());
  // Without a game-rules entity the four rule fields are left out entirely, not printed as null.
  if (const dem::Entity* rules = parser.gameRules()) {
    s += ",\"freeze\":" + std::string(rules->prop(dem::kPropFreeze) ? "true" : "false");
    s += ",\"gamePhase\":" + std::to_string(rules->prop(dem::kPropGamePhase));
    s += ",\"roundStartCount\":" + std::to_string(rules->prop(dem::kPropRoundStartCount));
    s += ",\"roundEndCount\":" + std::to_string(rules->prop(dem::kPropRoundEndCount));
  }
  auto maxRounds = parser.convar("mp_maxrounds");
  // The convar value is printed as a JSON string, or as null when convar returns nothing.
  s += ",\"mp_maxrounds\":" + (maxRounds ? quote(*maxRounds) : "null");
  s += ",\"teams\":[";
  // Sides 0 to 3 are always listed in order, with null for a side that has no team, so the array
  // always has four entries.
  for (int side = 0; side <= 3; ++side) {
    auto t = parser.team(side);
    if (side) s += ",";
    s += t ? "{\"side\":" + std::to_string(side) + ",\"clanName\":" + quote(t->clanName) + "}" : "null";
  }
  s += "],\"players\":" + playersJson(parser.allPlayers());
  s += ",\"events\":{";
  bool first = true;
  // The event counts become a JSON object of name to count, and first decides whether a comma is
  // needed.
  for (const auto& [name, count] : parser.eventCounts()) {
    if (!first) s += ',';
    s += quote(name);
    s += ':';
    s += std::to_string(count);
    first = false;
  }
  // The two braces close the events object and then the summary object.
  line(s + "}}");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  dem::Settings settings;
  // Event counting is turned on for every run because the summary prints parser.eventCounts().
  settings.countEvents = true;
  bool frames = false, floorOnly = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--strict") settings.strict = true;
    else if (arg == "--frames") frames = true;
    else if (arg == "--floor") floorOnly = true;
    else if (arg.starts_with("--")) {
      std::fprintf(stderr, "usage: demdump [--strict] [--frames] [--floor] <file.dem>...\n");
      return 2;
    } else files.emplace_back(arg);
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: demdump [--strict] [--frames] [--floor] <file.dem>...\n");
    return 2;
  }
  int rc = 0;
  // Every file is dumped even after a failure, and OR-ing the 0 or 1 results makes the exit code 1
  // if any file failed.
  for (const auto& f : files) rc |= dump(f, settings, frames, floorOnly);
  return rc;
}
