// The script's verbs as changes to players, teams, game rules and weapons,
// the game events they raise, and the movement of the benchmark match.
#include <cmath>
#include <cstdio>
#include <string>

#include "match_builder.h"

namespace demowriter {

namespace {

// Maps each dem round end reason to the notice string used for m_sRoundEndMessage and the
// round_end event; any other reason gives an empty string.
const char* roundEndMessage(int reason) {
  switch (reason) {
    case dem::kRoundEndTargetBombed: return "#SFUI_Notice_Target_Bombed";
    case dem::kRoundEndBombDefused: return "#SFUI_Notice_Bomb_Defused";
    case dem::kRoundEndCTsWin: return "#SFUI_Notice_CTs_Win";
    case dem::kRoundEndTerroristsWin: return "#SFUI_Notice_Terrorists_Win";
    case dem::kRoundEndDraw: return "#SFUI_Notice_Round_Draw";
    case dem::kRoundEndTargetSaved: return "#SFUI_Notice_Target_Saved";
    case dem::kRoundEndGameCommencing: return "#SFUI_Notice_Game_Commencing";
    case dem::kRoundEndTerroristsSurrender: return "#SFUI_Notice_Terrorists_Surrender";
    case dem::kRoundEndCTsSurrender: return "#SFUI_Notice_CTs_Surrender";
    default: return "";
  }
}

}  // namespace

// --- players ----------------------------------------------------------------

void MatchBuilder::setAlive(Player& p, bool alive) {
  // Keeps the controller's copy and the pawn's copy in agreement. Because set drops unchanged
  // values, calling this on an already living player queues nothing.
  p.alive = alive;
  int slot = p.decl->slot;
  set(controllerIndex(slot), "m_bPawnIsAlive", alive);
  set(controllerIndex(slot), "m_iPawnHealth", int64_t{alive ? 100 : 0});
  set(pawnIndex(slot), "m_iHealth", int64_t{alive ? 100 : 0});
  set(pawnIndex(slot), "m_lifeState", int64_t{alive ? 0 : 2});
}

void MatchBuilder::setSide(Player& p, int side) {
  // Rosters are left alone; swap and team call syncRosters after changing sides.
  p.side = side;
  int slot = p.decl->slot;
  set(controllerIndex(slot), "m_iTeamNum", int64_t{side});
  set(controllerIndex(slot), "m_iPendingTeamNum", int64_t{side});
  set(pawnIndex(slot), "m_iTeamNum", int64_t{side});
}

void MatchBuilder::setEquipment(Player& p, int64_t value, bool freezeEnd) {
  // freezeEnd also writes the freeze-time end value; only the freeze_end verb passes it.
  p.equipment = value;
  int pawn = pawnIndex(p.decl->slot);
  set(pawn, "m_unCurrentEquipmentValue", value);
  if (freezeEnd) set(pawn, "m_unFreezetimeEndEquipmentValue", value);
}

void MatchBuilder::giveWeapon(Player& p, const WeaponKind& kind) {
  // Scans from nextWeapon_ for an index with neither a live entity nor an unflushed change,
  // wrapping from kLastWeapon to kFirstWeapon. Skipping pending indices keeps a weapon destroyed
  // this tick from being created again in the same packet.
  int index = nextWeapon_;
  while (entities_.count(index) || pending_.count(index)) index = index >= kLastWeapon ? kFirstWeapon : index + 1;
  nextWeapon_ = index >= kLastWeapon ? kFirstWeapon : index + 1;
  const ScriptPlayer& d = *p.decl;
  create(index, kind.cls,
         {{"m_hOwnerEntity", handle(pawnIndex(d.slot))},
          {"m_iClip1", int64_t{kind.clip}},
          {"m_iItemDefinitionIndex", int64_t{kind.itemIndex}},
          {"m_OriginalOwnerXuidLow", static_cast<int64_t>(d.steamID & 0xFFFFFFFFu)},
          {"m_OriginalOwnerXuidHigh", static_cast<int64_t>(d.steamID >> 32)}});
  // Added last, so syncWeaponList makes it the active weapon.
  p.weapons.push_back(index);
  syncWeaponList(p);
}

void MatchBuilder::dropWeapons(Player& p) {
  // The weapons stay entities with no owner, and round_start destroys them.
  for (int index : p.weapons) {
    set(index, "m_hOwnerEntity", kNullHandle);
    droppedWeapons_.insert(index);
  }
  p.weapons.clear();
  syncWeaponList(p);
}

void MatchBuilder::syncWeaponList(Player& p) {
  // For example, three weapons give a length of 3 and elements .0000 to .0002, with the third also
  // written as the active weapon. When the list shrinks, only the length is rewritten.
  int pawn = pawnIndex(p.decl->slot);
  set(pawn, "m_pWeaponServices.m_hMyWeapons", static_cast<int64_t>(p.weapons.size()));
  char name[64];
  for (size_t i = 0; i < p.weapons.size(); ++i) {
    std::snprintf(name, sizeof name, "m_pWeaponServices.m_hMyWeapons.%04zu", i);
    set(pawn, name, handle(p.weapons[i]));
  }
  set(pawn, "m_pWeaponServices.m_hActiveWeapon", p.weapons.empty() ? kNullHandle : handle(p.weapons.back()));
}

void MatchBuilder::syncRosters() {
  // Team 0 also lists the recorder's controller, after any unassigned players.
  for (int team = 0; team < 4; ++team) {
    std::vector<int64_t> members;
    for (auto& [slot, p] : players_)
      if (p.side == team && p.connected) members.push_back(handle(controllerIndex(slot)));
    if (team == 0) members.push_back(handle(controllerIndex(gotvSlot_)));
    int idx = kTeamBase + team;
    set(idx, "m_aPlayers", static_cast<int64_t>(members.size()));
    char name[32];
    for (size_t i = 0; i < members.size(); ++i) {
      std::snprintf(name, sizeof name, "m_aPlayers.%04zu", i);
      set(idx, name, members[i]);
    }
  }
}

void MatchBuilder::openRoundStats(Player& p) {
  int ctrl = controllerIndex(p.decl->slot);
  // The per-round array is indexed by rounds played so far; with totalRoundsPlayed_ at 3 it grows
  // to 4 entries. It never shrinks.
  size_t round = static_cast<size_t>(totalRoundsPlayed_);
  if (p.perRound.size() < round + 1) p.perRound.resize(round + 1);
  set(ctrl, "m_pActionTrackingServices.m_perRoundStats", static_cast<int64_t>(p.perRound.size()));
  // The round kill count restarts each time a round is opened.
  p.roundKills = 0;
  set(ctrl, "m_pActionTrackingServices.m_iNumRoundKills", int64_t{0});
}

namespace {

// The per-round stat of the player's current round, as its property name.
std::string perRoundStat(size_t round, const char* stat) {
  char name[96];
  // For example, round 2 with m_iKills gives
  // m_pActionTrackingServices.m_perRoundStats.0002.m_iKills.
  std::snprintf(name, sizeof name, "m_pActionTrackingServices.m_perRoundStats.%04zu.%s", round, stat);
  return name;
}

}  // namespace

void MatchBuilder::countKill(Player& killer) {
  int ctrl = controllerIndex(killer.decl->slot);
  // Credits the last perRound entry, whose first member counts kills, opening an entry first for a
  // player who has none. The per-round, match and current-round counters rise together.
  if (killer.perRound.empty()) openRoundStats(killer);
  set(ctrl, perRoundStat(killer.perRound.size() - 1, "m_iKills"), int64_t{++killer.perRound.back().first});
  set(ctrl, "m_pActionTrackingServices.m_iKills", int64_t{++killer.kills});
  set(ctrl, "m_pActionTrackingServices.m_iNumRoundKills", int64_t{++killer.roundKills});
}

void MatchBuilder::countDeath(Player& victim) {
  int ctrl = controllerIndex(victim.decl->slot);
  // The second member of the last perRound entry counts deaths.
  if (victim.perRound.empty()) openRoundStats(victim);
  set(ctrl, perRoundStat(victim.perRound.size() - 1, "m_iDeaths"), int64_t{++victim.perRound.back().second});
  set(ctrl, "m_pActionTrackingServices.m_iDeaths", int64_t{++victim.deaths});
}

void MatchBuilder::kill(const Player* killer, Player& victim, const std::string& weapon, const KillFlags& flags) {
  int vslot = victim.decl->slot;
  // Flags come straight from KillFlags. wallbang is sent as penetrated 1 or 0, and hitgroup is 1
  // for a headshot, else 2.
  EventKeys keys{{"userid", int64_t{vslot}},
                 {"userid_pawn", eventPawn(vslot)},
                 {"attacker", int64_t{killer ? killer->decl->slot : kNoPlayer}},
                 {"attacker_pawn", killer ? eventPawn(killer->decl->slot) : int64_t{-1}},
                 {"assister", int64_t{kNoPlayer}},
                 {"assister_pawn", int64_t{-1}},
                 {"weapon", weapon},
                 {"weapon_itemid", std::string("0")},
                 {"weapon_fauxitemid", std::string("0")},
                 {"weapon_originalowner_xuid", std::string("0")},
                 {"headshot", flags.headshot},
                 {"penetrated", int64_t{flags.wallbang ? 1 : 0}},
                 {"noscope", flags.noScope},
                 {"thrusmoke", flags.smoke},
                 {"attackerblind", flags.blind},
                 {"distance", flags.distance},
                 {"dmg_health", int64_t{100}},
                 {"hitgroup", int64_t{flags.headshot ? 1 : 2}},
                 {"attackerinair", flags.air}};
  event("player_death", std::move(keys));
  // A kill is credited only to a killer who is not the victim and is on the other side, so world
  // deaths, suicides and team kills count just the death. killer is const, so the name lookup
  // returns the Player that can be updated.
  if (killer && killer != &victim && killer->side != victim.side) countKill(player(killer->decl->name));
  // The death is counted before the victim is marked dead and drops its weapons.
  countDeath(victim);
  setAlive(victim, false);
  dropWeapons(victim);
}

// --- the timeline -----------------------------------------------------------

void MatchBuilder::event(std::string_view name, EventKeys keys) {
  // Stamped with the network tick of the timeline tick being applied; it waits in events_ until
  // the next flush.
  events_.push_back(gameEventMessage(name, keys, netTick(tick_)));
  ++stats_.gameEvents;
}

// Arguments are read by position without bounds checks.
void MatchBuilder::apply(const ScriptEvent& e) {
  const std::string& v = e.verb;
  const auto& a = e.args;
  auto sideOf = [](const std::string& s) { return s == "T" ? kSideT : s == "CT" ? kSideCT : kSideSpectator; };
  auto assignments = [&](bool freezeEnd) {
    for (const std::string& arg : a) {
      size_t eq = arg.find('=');
      // Each argument has the form name=value; for example, p1=4700 gives p1 an equipment value of
      // 4700. std::stoll throws if the value is not a number.
      setEquipment(player(arg.substr(0, eq)), std::stoll(arg.substr(eq + 1)), freezeEnd);
    }
  };
  if (v == "warmup") {
    bool on = a[0] == "on";
    setRule("m_bWarmupPeriod", on);
    // Turning warmup off moves the game phase to 2 and records the end time as the network tick
    // divided by tickRate.
    setRule("m_gamePhase", int64_t{on ? 0 : 2});
    if (!on) setRule("m_fWarmupPeriodEnd", static_cast<float>(netTick(tick_)) / s_.tickRate);
  } else if (v == "match_start") {
    event("begin_new_match", {});
    setRule("m_bHasMatchStarted", true);
    // Rounds played and both scores reset. Per-player round stats and the results ring are not
    // cleared.
    totalRoundsPlayed_ = 0;
    setRule("m_totalRoundsPlayed", int64_t{0});
    setRule("m_nRoundsPlayedThisPhase", int64_t{0});
    for (int team = kSideT; team <= kSideCT; ++team) {
      score_[team] = 0;
      set(kTeamBase + team, "m_iScore", int64_t{0});
    }
  } else if (v == "round_start") {
    if (s_.nativeRoundEvents) {
      // When the previous round ended, round_officially_ended comes before round_start, and only
      // with native round events.
      if (roundEndedSinceStart_) event("round_officially_ended", {});
      event("round_start", {{"timelimit", int64_t{115}}, {"objective", std::string("BOMB TARGET")}});
    }
    roundEndedSinceStart_ = false;
    // Wraps within 0 to 255, so 255 is followed by 0.
    roundStartCount_ = (roundStartCount_ + 1) & 0xFF;
    setRule("m_nRoundStartCount", int64_t{roundStartCount_});
    setRule("m_iRoundStartRoundNumber", int64_t{totalRoundsPlayed_ + 1});
    setRule("m_bFreezePeriod", true);
    setRule("m_eRoundWinReason", int64_t{0});
    setRule("m_iRoundWinStatus", int64_t{0});
    setRule("m_fRoundStartTime", static_cast<float>(netTick(tick_)) / s_.tickRate);
    // Last round's dropped weapons go away here, while weapons still held carry over.
    for (int index : droppedWeapons_) destroy(index);
    droppedWeapons_.clear();
    for (auto& [slot, p] : players_) {
      if (!p.connected || p.side < kSideT) continue;
      // Each connected T or CT player opens its stats entry for the coming round before
      // respawning, and only those holding nothing get knife and pistol.
      openRoundStats(p);
      setAlive(p, true);
      if (p.weapons.empty()) {
        giveWeapon(p, p.side == kSideT ? kKnifeT : kKnifeCT);
        giveWeapon(p, p.side == kSideT ? kGlock : kUsp);
      }
    }
  } else if (v == "freeze_end") {
    assignments(true);
    for (auto& [slot, p] : players_)
      if (p.alive && p.equipment >= 2700 && p.weapons.size() < 3) giveWeapon(p, p.side == kSideT ? kAk : kM4);
    setRule("m_bFreezePeriod", false);
    event("round_freeze_end", {});
  } else if (v == "equip") {
    assignments(false);
  } else if (v == "kill") {
    Player* killer = a[0] == "world" ? nullptr : &player(a[0]);
    // The script was checked when read.
    kill(killer, player(a[1]), a[2], parseKillFlags(a, 3).value_or(KillFlags{}));
  } else if (v == "suicide") {
    Player& p = player(a[0]);
    // Killer and victim are the same player, so kill counts only the death.
    kill(&p, p, a[1], KillFlags{});
  } else if (v == "disconnect") {
    Player& p = player(a[0]);
    const ScriptPlayer& d = *p.decl;
    event("player_disconnect", {{"userid", int64_t{d.slot}},
                                {"reason", int64_t{2}},
                                {"name", d.name},
                                {"networkid", std::string(d.bot ? "BOT" : "STEAM")},
                                {"xuid", static_cast<int64_t>(d.steamID)},
                                {"PlayerID", int64_t{d.slot}}});
    // Only a living player drops weapons; a dead one dropped them when killed.
    if (p.alive) {
      setAlive(p, false);
      dropWeapons(p);
    }
    p.connected = false;
    set(controllerIndex(d.slot), "m_iConnected", int64_t{4});
    syncRosters();
  } else if (v == "round_end") {
    int winner = a[0] == "none" ? 1 : sideOf(a[0]);
    int reason = std::stoi(a[1]);
    // Only a T or CT win counts, and never with the game commencing reason, which instead resets
    // rounds played to zero.
    bool counts = (winner == kSideT || winner == kSideCT) && reason != dem::kRoundEndGameCommencing;
    if (counts) {
      ++totalRoundsPlayed_;
      ++score_[winner];
      set(kTeamBase + winner, "m_iScore", int64_t{score_[winner]});
      char name[64];
      // A 30-entry ring: round 31 overwrites .0000.
      std::snprintf(name, sizeof name, "m_pGameRules.m_iMatchStats_RoundResults.%04d", (totalRoundsPlayed_ - 1) % 30);
      set(kRulesIndex, name, int64_t{reason});
    } else if (reason == dem::kRoundEndGameCommencing) {
      totalRoundsPlayed_ = 0;
    }
    // Wraps within 0 to 255, like the start count.
    roundEndCount_ = (roundEndCount_ + 1) & 0xFF;
    roundEndedSinceStart_ = true;
    setRule("m_totalRoundsPlayed", int64_t{totalRoundsPlayed_});
    setRule("m_nRoundsPlayedThisPhase", int64_t{totalRoundsPlayed_});
    setRule("m_eRoundWinReason", int64_t{reason});
    setRule("m_iRoundWinStatus", int64_t{winner});
    setRule("m_iRoundEndWinnerTeam", int64_t{winner});
    setRule("m_eRoundEndReason", int64_t{reason});
    setRule("m_sRoundEndMessage", std::string(roundEndMessage(reason)));
    setRule("m_iRoundEndPlayerCount", int64_t{aliveCount()});
    setRule("m_nRoundEndCount", int64_t{roundEndCount_});
    if (s_.nativeRoundEvents)
      event("round_end", {{"winner", int64_t{winner}},
                          {"reason", int64_t{reason}},
                          {"message", std::string(roundEndMessage(reason))},
                          {"player_count", int64_t{aliveCount()}}});
  } else if (v == "swap") {
    for (auto& [slot, p] : players_)
      if (p.side == kSideT || p.side == kSideCT) setSide(p, 5 - p.side);
    std::swap(clan_[kSideT], clan_[kSideCT]);
    std::swap(score_[kSideT], score_[kSideCT]);
    for (int team = kSideT; team <= kSideCT; ++team) {
      set(kTeamBase + team, "m_szClanTeamname", clan_[team]);
      set(kTeamBase + team, "m_iScore", int64_t{score_[team]});
    }
    syncRosters();
  } else if (v == "clan") {
    // Any side other than T or CT names the spectator team's clan.
    int team = sideOf(a[0]);
    clan_[team] = a[1];
    set(kTeamBase + team, "m_szClanTeamname", clan_[team]);
  } else if (v == "team") {
    Player& p = player(a[0]);
    // The new side is written to controller and pawn, then every roster is rebuilt.
    setSide(p, sideOf(a[1]));
    syncRosters();
  }
  // "end" only makes sure a packet exists at its tick.
}

// Pawns walk circles: positions, view angles and velocities change every
// tick, like a real match's densest updates.
void MatchBuilder::move(int64_t tick) {
  for (auto& [slot, p] : players_) {
    if (!p.alive) continue;
    int pawn = pawnIndex(slot);
    // The phase advances half a radian per second and each slot starts one radian further on. The
    // radius grows by 40 per slot, so slot 2 circles at 380.
    double phase = (static_cast<double>(tick) / s_.tickRate) * 0.5 + slot;
    double radius = 300.0 + 40.0 * slot;
    double x = radius * std::cos(phase) - 1000.0, y = radius * std::sin(phase) + 500.0, z = 64.0;
    // Because the phase grows by 0.5 per second, radius * 0.5 makes the velocity the true rate of
    // change of the circle's position.
    double speed = radius * 0.5;
    auto cellAndOffset = [&](double c, const char* cell, const char* offset) {
      // Shifted by 16384 into 512-unit cells plus an offset. For example, slot 0 at tick 0 has x =
      // -700, which shifts to 15684, giving cell 30 and offset 324.
      double shifted = c + 16384.0;
      int64_t n = static_cast<int64_t>(std::floor(shifted / 512.0));
      set(pawn, cell, n);
      set(pawn, offset, static_cast<float>(shifted - 512.0 * static_cast<double>(n)));
    };
    cellAndOffset(x, "CBodyComponent.m_cellX", "CBodyComponent.m_vecX");
    cellAndOffset(y, "CBodyComponent.m_cellY", "CBodyComponent.m_vecY");
    cellAndOffset(z, "CBodyComponent.m_cellZ", "CBodyComponent.m_vecZ");
    set(pawn, "m_vecX", static_cast<float>(-speed * std::sin(phase)));
    set(pawn, "m_vecY", static_cast<float>(speed * std::cos(phase)));
    set(pawn, "m_flSimulationTime", int64_t{netTick(tick)});
    // For example, phase 0 gives a yaw of (0 + 90) mod 360 - 180 = -90.
    float yaw = static_cast<float>(std::fmod(phase * 57.29577951 + 90.0, 360.0) - 180.0);
    set(pawn, "m_angEyeAngles", Angles{static_cast<float>(5.0 * std::sin(phase * 3)), yaw, 0.0f});
  }
}

}  // namespace demowriter
