// Three against three, the cast of most analysis tests. Alice and Dave have
// Steam IDs, the others are bots (id = user ID + 1: Bob 12, Carl 13, Erin 15,
// Finn 16). Slots are 1..6 in that order; everyone starts with equipment 4000.
#pragma once

#include "match_script.h"

namespace kestrum::testing {

inline constexpr uint64_t kAliceSteam = 76561198000000001ULL;
inline constexpr uint64_t kDaveSteam = 76561198000000004ULL;

struct Lineup {
  MatchScript m;
  int alice = m.player("Alice", dem::kSideCT, kAliceSteam);
  int bob = m.bot("Bob", dem::kSideCT);
  int carl = m.bot("Carl", dem::kSideCT);
  int dave = m.player("Dave", dem::kSideT, kDaveSteam);
  int erin = m.bot("Erin", dem::kSideT);
  int finn = m.bot("Finn", dem::kSideT);

  Lineup() { m.clans("Alpha", "Beta"); }

  // A live round: round start at `start`, end of freeze time 1000 ticks later.
  MatchScript& round(int64_t start) { return m.at(start).roundStart().at(start + 1000).freezeEnd(); }
};

}  // namespace kestrum::testing
