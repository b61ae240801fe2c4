// The small rules every moment shares: where its playback starts and how it
// is named. Game control and the sessions file key on these exact forms.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/participant.h"
#include "analysis/records.h"

namespace kestrum {

// Five seconds of ticks: 5 × rate rounded half away from zero (320 at 64,
// 640 at 128). Saturates instead of overflowing on absurd rates.
int64_t fiveSecondsOfTicks(double rate);

// Playback starts five seconds before `tick`, but never before the round's
// start and never before tick 1.
int64_t previewTick(int64_t tick, int64_t roundStart, double rate);

// "<demo ID>-<round>-<player id>": one player's moment in one round.
std::string momentID(const std::string& demoID, int64_t round, uint64_t player);

// "<demo ID>-<round>-<killer id>-teamkill-<tick>-<victim id>".
std::string teamKillID(const std::string& demoID, int64_t round, uint64_t killer, int64_t tick,
                       uint64_t victim);

// A moment of player `p` with the fields every kind shares: who, which
// round, its own tick and where playback starts.
Moment playerMoment(std::string id, const participant& p, int64_t round, int64_t roundStart,
                    int64_t roundEnd, int64_t tick, double rate);

// The moment of one team kill, made the instant it happens. RoundEnd is the
// kill's tick for now; the analysis raises it to the round's end once the
// round is known to have ended. Only demo.ID is read of `demo`.
Moment teamKillMoment(const Source& demo, int64_t round, int64_t roundStart, double rate,
                      const participant& killer, const participant& victim, const Frag& frag);

}  // namespace kestrum
