// How a side's buy is judged at the end of freeze time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrum {

// mp_maxrounds as a decimal integer; 24 when it was never sent, is no
// number, or is not positive.
int64_t maxRounds(const std::optional<std::string>& convar);

// The first round of each half: 1 and maxRounds / 2 + 1.
bool isPistolRound(int64_t number, int64_t maxRounds);

// "pistol" on a pistol round; otherwise by the average equipment value per
// living player: under 1000 "eco", under 4000 "force", else "full".
std::string buyKind(bool pistolRound, int64_t equipment, int64_t players);

}  // namespace kestrum
