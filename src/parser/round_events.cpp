#include "parser/round_events.h"

namespace dem {

void RoundEvents::gameEvent(const DecodedEvent& ev) {
  Pending p{};
  switch (ev.kind) {
    case GameEventKind::PlayerDeath:
      p.kind = Pending::Kind::Kill;
      p.kill.victim = players_.playerFromKeys(ev.userId, ev.userIdPawn);
      p.kill.killer = players_.playerFromKeys(ev.attacker, ev.attackerPawn);
      if (ev.hasWeapon) p.kill.weapon = Weapon{equipmentFromEventName(ev.weapon)};
      p.kill.headshot = ev.headshot;
      p.kill.penetrated = static_cast<int>(ev.penetrated);
      p.kill.noScope = ev.noScope;
      p.kill.throughSmoke = ev.throughSmoke;
      p.kill.attackerBlind = ev.attackerBlind;
      p.kill.attackerInAir = ev.attackerInAir;
      p.kill.distance = ev.distance;
      break;
    case GameEventKind::PlayerDisconnect:
      p.kind = Pending::Kind::Disconnect;
      p.disconnect.player = players_.playerFromKeys(ev.userId, -1);
      break;
    case GameEventKind::RoundStart:
      if (tables_.roundsFromGameRules()) return;  // taken from the game rules instead
      p.kind = Pending::Kind::RoundStart;
      break;
    case GameEventKind::RoundEnd:
      if (tables_.roundsFromGameRules()) return;
      p.kind = Pending::Kind::RoundEnd;
      p.roundEnd = RoundEnd{static_cast<int>(ev.reason), static_cast<int>(ev.winner)};
      break;
    case GameEventKind::RoundFreezeEnd:
      p.kind = Pending::Kind::FreezeEnd;
      break;
    case GameEventKind::Other:
      return;
  }
  pending_.push_back(std::move(p));
}

void RoundEvents::gameRulesChanged(const Entity& rules, const PropValues& before, bool created) {
  gameRulesIndex_ = rules.index;
  // Values of a create record are the starting state, not changes.
  if (created) return;
  auto changed = [&](Prop p) { return before[static_cast<size_t>(p)] != rules.prop(p); };
  if (tables_.roundsFromGameRules()) {
    // The counters are 8-bit and wrap, so any difference counts.
    if (changed(kPropRoundStartCount)) roundStarted_ = true;
    if (changed(kPropRoundEndCount)) roundEnded_ = true;
  }
  if (before[kPropFreeze] != 0 && rules.prop(kPropFreeze) == 0) freezeEnded_ = true;
}

void RoundEvents::freezeEnd(FreezeSource source, int64_t tick) {
  // The game tells one end of freeze time twice, by its event and by the
  // freeze flag, in the same tick. Only that pairing is dropped: every
  // other end of freeze time is delivered, even one without a round start
  // since the last (the analysis then replaces the open round).
  if (lastFreezeEnd_.tick == tick && lastFreezeEnd_.source != source && !lastFreezeEnd_.toldTwice) {
    lastFreezeEnd_.toldTwice = true;
    return;
  }
  lastFreezeEnd_ = {tick, source, false};
  if (handlers_.freezeTimeEnd) handlers_.freezeTimeEnd(FreezeTimeEnd{});
}

void RoundEvents::finishCommand(int64_t tick, bool frame) {
  // Order within one command: round start, the game's own events in stream
  // order (kills before the round end they cause), the end of freeze time
  // seen in the game rules, then the round end.
  if (roundStarted_ && handlers_.roundStart) handlers_.roundStart(RoundStart{});
  // Handlers may not re-enter the parser, so the queue is stable here.
  for (const Pending& p : pending_) {
    switch (p.kind) {
      case Pending::Kind::Kill: if (handlers_.kill) handlers_.kill(p.kill); break;
      case Pending::Kind::Disconnect:
        if (handlers_.playerDisconnected) handlers_.playerDisconnected(p.disconnect);
        break;
      case Pending::Kind::RoundStart: if (handlers_.roundStart) handlers_.roundStart(RoundStart{}); break;
      case Pending::Kind::FreezeEnd: freezeEnd(FreezeSource::Event, tick); break;
      case Pending::Kind::RoundEnd: if (handlers_.roundEnd) handlers_.roundEnd(p.roundEnd); break;
    }
  }
  if (freezeEnded_) freezeEnd(FreezeSource::GameRules, tick);
  if (roundEnded_ && handlers_.roundEnd) {
    const Entity* rules = gameRules();
    RoundEnd end;
    if (rules) {
      end.reason = static_cast<int>(rules->prop(kPropRoundEndReason));
      end.winner = static_cast<int>(rules->prop(kPropRoundEndWinner));
    }
    handlers_.roundEnd(end);
  }
  pending_.clear();
  roundStarted_ = roundEnded_ = freezeEnded_ = false;
  if (frame && handlers_.frameDone) handlers_.frameDone(FrameDone{});
}

const Entity* RoundEvents::gameRules() const {
  const Entity* e = entities_.get(gameRulesIndex_);
  return e && e->kind() == EntityKind::GameRulesProxy ? e : nullptr;
}

}  // namespace dem
