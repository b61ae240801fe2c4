// The open round: what the analysis knows of one round from the end of its
// freeze time to its end. Dropped whole when the round never counts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "analysis/participant.h"
#include "analysis/records.h"

namespace kestrum {

struct roundState {
  int64_t number = 0;
  int64_t start = 0;  // the round-start tick in force when the round opened
  int64_t live = 0;   // tick of the end of freeze time
  // First kill between opponents and its killer's slot; 0 until one happens.
  int64_t actionTick = 0;
  int64_t observerSlot = 0;
  // Participant id of who made the round's first kill between opponents, on
  // either side; 0 until then. Ticks can tie, so the killer is kept.
  uint64_t openingKiller = 0;

  // Everyone alive at the end of freeze time plus every player who killed an
  // opponent since (latest data wins). Keyed by participant id.
  std::unordered_map<uint64_t, participant> players;
  std::unordered_map<uint64_t, participant> alive;
  std::unordered_map<uint64_t, std::vector<Frag>> kills;
  // The first time each player was alone on his side against living opponents.
  std::unordered_map<uint64_t, Clutch> clutches;
  // Indexed by side number; only T (2) and CT (3) are ever filled.
  std::array<std::optional<teamBuy>, 4> buys;

  // Notes a clutch for every living player who is now the last of his side
  // while the other side still lives. A clutch once noted never changes.
  void markClutch(int64_t tick);

  // The round's moments at its counted end: multi-kills, knife kills and the
  // won clutches of `winner`'s side, in no particular order. Only demo.ID is
  // read of `demo`.
  std::vector<Moment> moments(const Source& demo, int winner, int64_t end, double rate) const;
};

}  // namespace kestrum
