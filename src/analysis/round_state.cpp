#include "analysis/round_state.h"

#include <algorithm>

#include "analysis/moment_rules.h"

namespace kestrum {
namespace {
int opposite(int side) { return 5 - side; }
}  // namespace

void roundState::markClutch(int64_t tick) {
  // Members of `alive` are always on side 2 or 3.
  std::array<int64_t, 4> living{};
  for (const auto& [id, p] : alive) ++living[p.side];
  for (const auto& [id, p] : alive) {
    const int64_t opponents = living[opposite(p.side)];
    if (living[p.side] == 1 && opponents > 0 && !clutches.contains(id)) {
      clutches.emplace(id, Clutch{.Opponents = opponents, .Tick = tick});
    }
  }
}

std::vector<Moment> roundState::moments(const Source& demo, int winner, int64_t end,
                                        double rate) const {
  const std::vector<Frag> noFrags;
  std::vector<Moment> out;
  for (const auto& [id, p] : players) {
    const auto k = kills.find(id);
    const std::vector<Frag>& frags = k == kills.end() ? noFrags : k->second;
    std::optional<Clutch> clutch;
    if (const auto c = clutches.find(id); c != clutches.end() && p.side == winner) {
      clutch = c->second;
    }
    const bool knife = std::any_of(frags.begin(), frags.end(), [](const Frag& f) { return f.Knife; });

    int64_t tick = 0;
    if (frags.size() >= 2 || ((knife || clutch) && !frags.empty())) {
      tick = frags.front().Tick;
    } else if (clutch) {
      tick = clutch->Tick;
    } else {
      continue;
    }

    Moment m = playerMoment(momentID(demo.ID.text(), number, id), p, number, start, end, tick, rate);
    m.Kills = frags;
    m.Knife = knife;
    m.Clutch = clutch;
    // The opponents' buy explains kills; a clutch without one has nothing to explain.
    if (!frags.empty()) {
      m.OpponentBuy = buys[opposite(p.side)];
      m.Opening = id == openingKiller;
      m.Duration = frags.back().Tick - frags.front().Tick;
    }
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace kestrum
