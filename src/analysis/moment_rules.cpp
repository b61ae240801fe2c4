#include "analysis/moment_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kestrum {

int64_t fiveSecondsOfTicks(double rate) {
  // std::round rounds halves away from zero; the range check keeps the
  // conversion defined for rates no real demo has.
  const double ticks = std::round(5 * rate);
  constexpr double kLimit = 9223372036854775807.0;  // 2^63, the first double out of range
  if (!(ticks < kLimit)) return std::numeric_limits<int64_t>::max();
  if (!(ticks > -kLimit)) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(ticks);
}

int64_t previewTick(int64_t tick, int64_t roundStart, double rate) {
  int64_t start = 0;
  if (__builtin_sub_overflow(tick, fiveSecondsOfTicks(rate), &start)) {
    start = tick < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  return std::max(start, std::max<int64_t>(roundStart, 1));
}

std::string momentID(const std::string& demoID, int64_t round, uint64_t player) {
  return demoID + "-" + std::to_string(round) + "-" + std::to_string(player);
}

std::string teamKillID(const std::string& demoID, int64_t round, uint64_t killer, int64_t tick,
                       uint64_t victim) {
  return momentID(demoID, round, killer) + "-teamkill-" + std::to_string(tick) + "-" +
         std::to_string(victim);
}

Moment playerMoment(std::string id, const participant& p, int64_t round, int64_t roundStart,
                    int64_t roundEnd, int64_t tick, double rate) {
  Moment m;
  m.ID = std::move(id);
  m.Player = p.name;
  m.SteamID = p.steamID();
  m.ObserverSlot = p.slot;
  m.Side = p.sideName();
  m.Team = p.team;
  m.Round = round;
  m.RoundStart = roundStart;
  m.RoundEnd = roundEnd;
  m.Tick = tick;
  m.PreviewTick = previewTick(tick, roundStart, rate);
  return m;
}

Moment teamKillMoment(const Source& demo, int64_t round, int64_t roundStart, double rate,
                      const participant& killer, const participant& victim, const Frag& frag) {
  Moment m = playerMoment(teamKillID(demo.ID.text(), round, killer.id, frag.Tick, victim.id), killer,
                          round, roundStart, frag.Tick, frag.Tick, rate);
  m.TeamKill = frag;
  return m;
}

}  // namespace kestrum
