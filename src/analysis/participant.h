// A player as the analysis sees him: one identity across the round that
// survives bots (no Steam ID) and the parser's per-call Player copies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "parser/parser.h"

namespace kestrum {

struct participant {
  // 64-bit Steam ID; for a bot the parser's user ID plus 1; 0 means no player.
  uint64_t id = 0;
  std::string name;
  // 2 (T) or 3 (CT) whenever id is non-zero.
  uint8_t side = 0;
  // Clan name of the player's side at the time, "" when none.
  std::string team;
  // Entity index as the parser reports it; game control spectates by it.
  int64_t slot = 0;

  // "CT" for side 3, "T" otherwise.
  std::string sideName() const;
  // id in decimal when it is a real Steam ID (above 2^32 - 1), else "".
  std::string steamID() const;
};

// The participant of a parser player. A missing player, or one on neither
// T nor CT, gives the empty participant (id 0). A player whose Steam ID is 0
// is known by user ID + 1; a negative user ID leaves him at id 0.
participant playerInfo(const dem::GameState& state, const std::optional<dem::Player>& player);

// The clan name of a team, white space trimmed at both ends (Unicode white
// space, as clan names are free text); "" without a team or its entity.
std::string clanName(const std::optional<dem::TeamState>& team);

}  // namespace kestrum
