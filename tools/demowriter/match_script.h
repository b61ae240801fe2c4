// The match script: a small line-based text that describes a match (settings,
// players and a timeline of ticks). The format is documented in
// tests/fixtures/README.md.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "parser/game_codes.h"

namespace demowriter {

using dem::kSideCT;
using dem::kSideSpectator;
using dem::kSideT;

struct ScriptPlayer {
  int slot = 0;
  std::string name;
  uint64_t steamID = 0;  // 0 for bots
  bool bot = false;
  int side = kSideSpectator;
};

struct ScriptEvent {
  int64_t tick = 0;
  std::string verb;
  std::vector<std::string> args;
  int line = 0;
};

// What a kill line says about the kill besides who and with what: the
// words after the weapon, in any order.
struct KillFlags {
  bool headshot = false;
  bool wallbang = false;  // written as one surface penetrated
  bool noScope = false;
  bool smoke = false;
  bool blind = false;
  bool air = false;
  float distance = 0;     // dist=NN.N, metres
};

// Reads the words after a kill line's weapon; the error names the bad word.
kestrum::Result<KillFlags> parseKillFlags(const std::vector<std::string>& words, size_t from);

struct MatchScript {
  std::string map = "de_dust2";
  int tickRate = 64;
  bool sendTickRate = true;  // false: the demo states no tick rate at all
  std::optional<int> maxRounds = 24;  // nullopt: the convar is not sent
  int build = 14160;
  bool nativeRoundEvents = false;
  bool movement = false;
  std::string clan[4];  // initial clan names by side number
  std::vector<ScriptPlayer> players;
  std::vector<ScriptEvent> timeline;  // in tick order

  const ScriptPlayer* player(std::string_view name) const;
};

// Parses and checks a script: known verbs, argument counts, declared
// players, ticks that never go back. Errors name the line.
kestrum::Result<MatchScript> parseMatchScript(std::string_view text);

}  // namespace demowriter
