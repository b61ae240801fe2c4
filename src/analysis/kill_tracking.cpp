// The kill and disconnect handlers of MatchTracker: frags, team kills, who is
// still alive, and the clutch check that follows every death.
#include "analysis/match_tracker.h"

#include <cmath>

#include "analysis/moment_rules.h"

namespace kestrum {
namespace {

// The game reports a no-scope for any weapon; it means something only for
// the rifles that have a scope.
bool hasScope(dem::EquipmentKind kind) {
  using enum dem::EquipmentKind;
  return kind == AWP || kind == SSG08 || kind == Scar20 || kind == G3SG1;
}

Frag makeFrag(const dem::Kill& kill, const participant& victim, int64_t tick) {
  Frag f;
  f.Tick = tick;
  f.Victim = victim.name;
  f.VictimSteamID = victim.steamID();
  f.Headshot = kill.headshot;
  f.Wallbang = kill.penetrated > 0;
  f.ThroughSmoke = kill.throughSmoke;
  f.Blind = kill.attackerBlind;
  f.InAir = kill.attackerInAir;
  // One decimal; a negative, non-finite or impossibly far value from a
  // broken demo reads as none.
  if (std::isfinite(kill.distance) && kill.distance > 0 && kill.distance <= kMaxKillDistance) {
    f.Distance = std::round(static_cast<double>(kill.distance) * 10) / 10;
  }
  if (kill.weapon) {
    f.Weapon = std::string(kill.weapon->displayName());
    f.Knife = kill.weapon->isKnife();
    f.NoScope = kill.noScope && hasScope(kill.weapon->kind);
  }
  return f;
}

}  // namespace

void MatchTracker::onKill(const dem::Kill& kill) {
  if (!kill.victim) return;
  if (!open_ && !matchLive()) return;
  const participant killer = playerInfo(state(), kill.killer);
  const participant victim = playerInfo(state(), kill.victim);
  const int64_t tick = state().ingameTick();

  // Suicides, deaths without a killing player and players off the two sides
  // record nothing, but the victim still leaves the round below.
  if (killer.id != 0 && victim.id != 0 && killer.id != victim.id) {
    const Frag frag = makeFrag(kill, victim, tick);
    if (killer.side == victim.side) {
      if (matchLive()) recordTeamKill(killer, victim, frag);
    } else if (open_) {
      roundState& round = *open_;
      // The first kill names the round's action; a killer with a usable slot
      // takes it over from one without, so game control can spectate.
      if (round.actionTick == 0 || (round.observerSlot < 1 && killer.slot > 0)) {
        round.actionTick = tick;
        round.observerSlot = killer.slot;
      }
      if (round.openingKiller == 0) round.openingKiller = killer.id;
      round.players[killer.id] = killer;
      round.kills[killer.id].push_back(frag);
    }
  }

  if (open_) {
    open_->alive.erase(victim.id);
    open_->markClutch(tick);
  }
}

void MatchTracker::recordTeamKill(const participant& killer, const participant& victim,
                                  const Frag& frag) {
  // Between a counted end and the next round start the kill still belongs to
  // the round that ended; in a freeze time, to the round about to open.
  int64_t round = 0;
  if (open_) {
    round = open_->number;
  } else if (lastCountedRound_ != 0) {
    round = lastCountedRound_;
  } else {
    round = nextRoundNumber();
  }
  demo_.Moments.push_back(teamKillMoment(demo_, round, roundStartTick_, effectiveTickRate(),
                                         killer, victim, frag));
}

void MatchTracker::onPlayerDisconnected(const dem::PlayerDisconnected& event) {
  if (!open_) return;
  open_->alive.erase(playerInfo(state(), event.player).id);
  open_->markClutch(state().ingameTick());
}

}  // namespace kestrum
