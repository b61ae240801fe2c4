#include "analysis/match_tracker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "analysis/team_buy.h"

namespace kestrum {
namespace {

bool isPlayingSide(int side) { return side == dem::kSideT || side == dem::kSideCT; }

// What one side brought into the round, counted at the end of freeze time.
struct SideTally {
  int64_t living = 0;
  int64_t buyers = 0;  // living players with an equipment value above 0
  int64_t equipment = 0;
};

}  // namespace

MatchTracker::MatchTracker(Source source) {
  static_cast<Source&>(demo_) = std::move(source);
  demo_.CacheVersion = kCacheVersion;
}

void MatchTracker::attach(dem::Parser& parser) {
  parser_ = &parser;
  parser.onFileHeader([this](const dem::FileHeader& h) { onFileHeader(h); });
  parser.onFrameDone([this](const dem::FrameDone&) { onFrameDone(); });
  parser.onRoundStart([this](const dem::RoundStart&) { onRoundStart(); });
  parser.onFreezeTimeEnd([this](const dem::FreezeTimeEnd&) { onFreezeTimeEnd(); });
  parser.onKill([this](const dem::Kill& k) { onKill(k); });
  parser.onPlayerDisconnected([this](const dem::PlayerDisconnected& e) { onPlayerDisconnected(e); });
  parser.onRoundEnd([this](const dem::RoundEnd& e) { onRoundEnd(e); });
}

bool MatchTracker::matchLive() const {
  return !state().isWarmupPeriod() && state().isMatchStarted();
}

double MatchTracker::effectiveTickRate() const {
  const double rate = parser_->tickRate();
  return rate > 0 && std::isfinite(rate) ? rate : kDefaultTickRate;
}

int64_t MatchTracker::nextRoundNumber() const {
  return std::max(state().totalRoundsPlayed(), demo_.Rounds) + 1;
}

void MatchTracker::onFileHeader(const dem::FileHeader& header) {
  demo_.Map = header.mapName.value_or("");
}

void MatchTracker::onFrameDone() { demo_.EndTick = std::max(demo_.EndTick, state().ingameTick()); }

void MatchTracker::onRoundStart() {
  roundStartTick_ = state().ingameTick();
  lastCountedRound_ = 0;
  open_.reset();  // a round that never reached its end leaves no trace
  if (!demo_.RoundTimeline.empty()) {
    DemoRound& last = demo_.RoundTimeline.back();
    if (last.NextStart == 0 && last.End < roundStartTick_) last.NextStart = roundStartTick_;
  }
}

void MatchTracker::onFreezeTimeEnd() {
  if (!matchLive()) return;
  const int64_t tick = state().ingameTick();
  roundState& round = open_.emplace();
  round.number = nextRoundNumber();
  round.start = roundStartTick_;
  round.live = tick;

  std::array<SideTally, 4> sides{};
  for (const dem::Player& player : state().participants()) {
    participant p = playerInfo(state(), player);
    if (p.id == 0 || !player.alive) continue;
    SideTally& side = sides[p.side];
    ++side.living;
    if (player.equipmentValue > 0) {
      side.equipment += player.equipmentValue;
      ++side.buyers;
    }
    round.players[p.id] = p;
    round.alive[p.id] = std::move(p);
  }

  const bool pistol = isPistolRound(round.number, maxRounds(state().convar("mp_maxrounds")));
  for (const int s : {dem::kSideT, dem::kSideCT}) {
    const SideTally& side = sides[s];
    // A living player without an equipment value means the buy cannot be judged.
    if (side.living == 0 || side.buyers != side.living) continue;
    round.buys[s] = teamBuy{.Kind = buyKind(pistol, side.equipment, side.living),
                            .Equipment = side.equipment,
                            .Players = side.living};
  }

  nameMatch();
  round.markClutch(tick);
}

void MatchTracker::nameMatch() {
  std::string ct = clanName(state().team(dem::kSideCT));
  std::string t = clanName(state().team(dem::kSideT));
  teamNames_.insert(ct);
  teamNames_.insert(t);
  // The first live round with two distinct names decides, once per demo.
  if (demo_.Match.empty() && !ct.empty() && !t.empty() && ct != t) {
    demo_.Match = ct + " vs " + t;
    demo_.Teams = {std::move(ct), std::move(t)};
  }
}

void MatchTracker::onRoundEnd(const dem::RoundEnd& event) {
  // The open round is closed by every end, counted or not.
  std::optional<roundState> round = std::exchange(open_, std::nullopt);
  if (!round || !matchLive() || !isPlayingSide(event.winner) ||
      event.reason == dem::kRoundEndGameCommencing) {
    return;
  }
  demo_.Rounds = round->number;
  lastCountedRound_ = round->number;
  demo_.TickRate = effectiveTickRate();
  const int64_t end = state().ingameTick();
  if (round->start <= round->live && round->live < end) {
    demo_.RoundTimeline.push_back(DemoRound{.Number = round->number,
                                            .Start = round->start,
                                            .Live = round->live,
                                            .End = end,
                                            .NextStart = 0,
                                            .ActionTick = round->actionTick,
                                            .ObserverSlot = round->observerSlot});
  }
  for (Moment& m : round->moments(demo_, event.winner, end, demo_.TickRate)) {
    demo_.Moments.push_back(std::move(m));
  }
}

}  // namespace kestrum
