/*
 * Turns a parsed MatchScript into the bytes of a demo file by acting as a small simulated match
 * server. Builder keeps a copy of every entity's properties in entities_ and collects each tick's
 * changes in pending_, while game events wait in events_; flush drains both into one packet. run
 * must go in this order: build the players from the script, signOn writes the header, string
 * tables and schema commands, snapshot creates every entity and writes the full first packet, and
 * then the timeline is replayed through apply and move with flushes at each tick. Round counters,
 * clan names and scores are also kept in members so later verbs can derive their next values.
 */
#include "match_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "dem/message_ids.h"
#include "demo_file.h"
#include "entity_writer.h"
#include "game_events.h"
#include "proto_writer.h"
#include "schema.h"
#include "string_tables.h"

namespace demowriter {

namespace {

// Entity indices as a GOTV server lays them out: controllers at slot + 1,
// the four teams and the game rules after the player range, pawns and then
// weapons above them.
constexpr int kTeamBase = 65;
// With kTeamBase at 65 the four teams take indices 65 to 68 and the rules proxy takes 70. Pawns
// start at 72, so pawnIndex(slot) is 72 + slot, and giveWeapon hands out indices from 200 to 1999,
// wrapping around.
constexpr int kRulesIndex = 70;
constexpr int kPawnBase = 72;
constexpr int kFirstWeapon = 200;
constexpr int kLastWeapon = 1999;
// Written into handle properties such as m_hOwnerEntity, m_hPawn and m_hActiveWeapon when they
// refer to nothing.
constexpr int64_t kNullHandle = 0xFFFFFF;
constexpr int kNoPlayer = 65535;  // event slot value for "no player"

// Indexed by team number 0 to 3, the same index used for kTeamBase + team, clan_ and score_.
const char* const kTeamNames[4] = {"Unassigned", "Spectator", "TERRORIST", "CT"};

// Maps a round end reason number to the notice string stored in m_sRoundEndMessage and sent in the
// round_end event; any other reason gives an empty string.
const char* roundEndMessage(int reason) {
  switch (reason) {
    case 1: return "#SFUI_Notice_Target_Bombed";
    case 7: return "#SFUI_Notice_Bomb_Defused";
    case 8: return "#SFUI_Notice_CTs_Win";
    case 9: return "#SFUI_Notice_Terrorists_Win";
    case 10: return "#SFUI_Notice_Round_Draw";
    case 12: return "#SFUI_Notice_Target_Saved";
    case 16: return "#SFUI_Notice_Game_Commencing";
    case 17: return "#SFUI_Notice_Terrorists_Surrender";
    case 18: return "#SFUI_Notice_CTs_Surrender";
    default: return "";
  }
}

// Item definition index and class of the weapons players are handed.
struct WeaponKind {
  // cls selects the entity class passed to create, itemIndex becomes m_iItemDefinitionIndex and
  // clip becomes m_iClip1, which is -1 for the knives.
  const char* cls;
  int itemIndex;
  int clip;
};
constexpr WeaponKind kKnifeT{"CKnife", 59, -1}, kKnifeCT{"CKnife", 42, -1};
constexpr WeaponKind kGlock{"CWeaponGlock", 4, 20}, kUsp{"CWeaponUSPSilencer", 61, 12};
constexpr WeaponKind kAk{"CAK47", 7, 30}, kM4{"CWeaponM4A1Silencer", 60, 20};

// Live state of one scripted player, kept by slot in players_. decl points into the MatchScript's
// players, so the script must outlive the Builder.
struct Player {
  const ScriptPlayer* decl = nullptr;
  int side = 0;
  bool alive = false;
  // Cleared by the disconnect verb. A disconnected player is left out of the rosters and is not
  // respawned at round_start.
  bool connected = true;
  // Last value given through setEquipment; freeze_end reads it to decide who gets a rifle.
  int64_t equipment = 0;
  // The last entry is the one syncWeaponList reports as the active weapon.
  std::vector<int> weapons;  // entity indices held
};

// The entity as last queued. set compares new values against state so it can drop unchanged ones,
// and flush reads cls to encode the fields.
struct Entity {
  std::string cls;
  // Copied from serials_ at creation and packed into every handle built by handle and eventPawn.
  int serial = 0;
  Props state;
};

// Changes to one index since the last flush. With create set, props holds the full creation state.
// destroy clears props. A record with neither flag and no props is skipped by flush.
struct Pending {
  bool create = false;
  bool destroy = false;
  Props props;
};

// The whole simulated server: the script, the schema, the output file, the entity copies and the
// queued changes, all driven from run.
class Builder {
 public:
  // The schema depends on the script's nativeRoundEvents switch, and setRule asks it about every
  // rule before writing.
  explicit Builder(const MatchScript& s) : s_(s), schema_(s.nativeRoundEvents) {}

  kestrum::Result<std::string> run(MatchStats* stats);

 private:
  // Entities.
  void create(int index, const std::string& cls, const Props& props);
  void set(int index, const std::string& prop, Value v);
  // Rules live under the m_pGameRules. prefix on the proxy entity. A rule the schema does not have
  // is silently dropped, so the timeline code writes rules without checking which schema is in
  // use.
  void setRule(const std::string& prop, Value v) {
    if (schema_.hasProperty("CCSGameRulesProxy", "m_pGameRules." + prop)) set(kRulesIndex, "m_pGameRules." + prop, std::move(v));
  }
  void destroy(int index);
  // Puts the index in the low 14 bits and the entity's serial above them. For example, index 5
  // with serial 1 gives 5 + 16384 = 16389. at() throws std::out_of_range for an index with no live
  // entity.
  int64_t handle(int index) const { return index | (int64_t{entities_.at(index).serial} << 14); }
  // Pawn handles inside game events use their own layout.
  int64_t eventPawn(int slot) const {
    int index = kPawnBase + slot;
    // Keeps only the low 10 bits of the serial, shifted by 15. For example, the pawn of slot 3
    // (index 75) with serial 1 gives 75 + 32768 = 32843.
    return index | (int64_t{entities_.at(index).serial & 0x3FF} << 15);
  }
  // Slot 0 is entity 1, and the recording client's controller is gotvSlot_ + 1.
  int controllerIndex(int slot) const { return slot + 1; }
  int pawnIndex(int slot) const { return kPawnBase + slot; }

  // Game.
  void signOn();
  void snapshot();
  void apply(const ScriptEvent& e);
  void event(std::string_view name, EventKeys keys);
  void flush(int64_t tick, bool full = false);
  void move(int64_t tick);

  void setAlive(Player& p, bool alive);
  void setSide(Player& p, int side);
  void setEquipment(Player& p, int64_t value, bool freezeEnd);
  void giveWeapon(Player& p, const WeaponKind& kind);
  void dropWeapons(Player& p);
  void syncWeaponList(Player& p);
  void syncRosters();
  void kill(const Player* killer, Player& victim, const std::string& weapon, bool headshot);
  Player& player(const std::string& name);
  int aliveCount() const;

  // Script ticks start at 0. Every tick written, in events, net ticks and entity packets alike, is
  // shifted by the same kServerStartTick.
  int32_t netTick(int64_t tick) const { return static_cast<int32_t>(tick + kServerStartTick); }

  const MatchScript& s_;
  Schema schema_;
  DemoFile file_;
  MatchStats stats_;
  std::map<int, Player> players_;  // by slot
  // One past the highest scripted slot, set in run. It is the recording client's slot and the last
  // entry of the userinfo table.
  int gotvSlot_ = 0;
  std::map<int, Entity> entities_;
  // Never reset on destroy, so a reused weapon index gets a new serial and handles to the old
  // weapon no longer match.
  std::map<int, int> serials_;  // last serial used per index
  // Drained and cleared by flush. giveWeapon also treats any index present here as taken.
  std::map<int, Pending> pending_;
  // Serialized game event messages in the order they were raised; they are written ahead of the
  // net tick in the next flush.
  std::vector<std::string> events_;
  // Weapons whose owner died or left. They remain entities until the next round_start destroys
  // them.
  std::set<int> droppedWeapons_;
  // Where giveWeapon starts searching, so allocation cycles through the weapon range instead of
  // reusing the lowest free index right away.
  int nextWeapon_ = kFirstWeapon;
  int64_t tick_ = 0;
  // Rules mirrored here so the timeline can compute the next values.
  int roundStartCount_ = 0, roundEndCount_ = 0, totalRoundsPlayed_ = 0;
  // Set by round_end and cleared by round_start, so round_officially_ended is raised only when a
  // round has actually ended.
  bool roundEndedSinceStart_ = false;
  // Indexed by team number. swap exchanges the T and CT entries so clan names follow the players.
  std::string clan_[4];
  int score_[4] = {0, 0, 0, 0};
};

// Linear search by declared name. A name that matches no player aborts the process instead of
// returning.
Player& Builder::player(const std::string& name) {
  for (auto& [slot, p] : players_)
    if (p.decl && p.decl->name == name) return p;
  std::abort();  // the script was checked when it was parsed
}

// Counts every player with alive set, whatever the side. The result feeds m_iRoundEndPlayerCount
// and the round_end event.
int Builder::aliveCount() const {
  int n = 0;
  for (const auto& [slot, p] : players_) n += p.alive ? 1 : 0;
  return n;
}

// --- entities -------------------------------------------------------------

void Builder::create(int index, const std::string& cls, const Props& props) {
  Entity e;
  e.cls = cls;
  // The counter is bumped before use, so the first create of an index gets serial 1, which
  // snapshot relies on when it builds handles before creating.
  e.serial = ++serials_[index];
  e.state = props;
  // Assigning outright means a create on an index that already exists discards its old state.
  entities_[index] = std::move(e);
  Pending& p = pending_[index];
  p.create = true;
  // Later set calls in the same tick merge into these props, so the create goes out with the final
  // values.
  p.props = props;
}

void Builder::set(int index, const std::string& prop, Value v) {
  // at() requires a live entity; setting a property on a destroyed or never-created index throws.
  Entity& e = entities_.at(index);
  auto it = e.state.find(prop);
  // An unchanged value is not queued, so repeated writes, like the ones syncRosters makes, add
  // nothing to the next packet.
  if (it != e.state.end() && it->second == v) return;
  e.state[prop] = v;
  pending_[index].props[prop] = std::move(v);
}

void Builder::destroy(int index) {
  // The entity leaves entities_ at once, so handle() on this index throws until it is created
  // again.
  entities_.erase(index);
  Pending& p = pending_[index];
  p.destroy = true;
  // Queued property changes for the index are discarded, and flush emits a delete record for it.
  p.props.clear();
}

// --- sign-on --------------------------------------------------------------

void Builder::signOn() {
  // Seconds per tick, sent in server info and passed to finish only when sendTickRate is set.
  const double interval = 1.0 / s_.tickRate;
  ProtoWriter header;
  // The magic is built with its length, so the trailing NUL is kept as the eighth byte.
  header.bytes(1, std::string("PBDEMS2\0", 8))
      .int32(2, s_.build)
      .bytes(3, "Kestrum Test Server")
      .bytes(4, "SourceTV Demo")
      .bytes(5, s_.map)
      .bytes(6, "csgo")
      .int32(7, 2)
      .boolean(8, false)
      .boolean(9, false)
      .bytes(10, "")
      .bytes(11, "valve_demo_2")
      .int32(13, 10772)
      .int32(15, static_cast<int32_t>(kServerStartTick));
  // The header is written first, with tick -1, ahead of all packets.
  file_.command(dem::kDemFileHeader, -1, header.str(), false);

  // userinfo: one entry per slot up to the recording client's.
  StringTable userinfo{"userinfo", 0, {}};
  // Added to a fixed base to give the recorder and each bot a distinct id. The recorder has the
  // highest slot, so bots take the lower counts in slot order.
  int synthetic = 0;
  // Slots run from 0 to gotvSlot_ inclusive. A slot with no scripted player still gets an entry,
  // with no value, so each entry's position matches its slot.
  for (int slot = 0; slot <= gotvSlot_; ++slot) {
    TableEntry entry{std::to_string(slot), std::nullopt};
    ProtoWriter info;
    if (slot == gotvSlot_) {
      info.bytes(1, "DemoRecorder").fixed64(2, 0).int32(3, slot)
          .fixed64(4, 0x0140000100000000ull + synthetic++).boolean(5, true).boolean(6, true);
      entry.value = info.str();
    } else if (auto it = players_.find(slot); it != players_.end()) {
      const ScriptPlayer& d = *it->second.decl;
      // A bot gets a synthetic id in field 4 while field 2 keeps its declared steamId. A human
      // gets steamId in both fields.
      uint64_t steam = d.bot ? 0x0140000100000000ull + synthetic++ : d.steamId;
      info.bytes(1, d.name).fixed64(2, d.steamId).int32(3, slot)
          .fixed64(4, steam).boolean(5, d.bot).boolean(6, false);
      entry.value = info.str();
    }
    userinfo.entries.push_back(std::move(entry));
  }
  // instancebaseline: every class's default state.
  StringTable baselines{"instancebaseline", 1, {}};
  // One baseline per schema class, keyed by its class id in decimal. Each baseline property gets
  // the empty value of its kind, so encodeFields has a value for every listed field.
  for (const std::string& cls : schema_.classes()) {
    Props defaults;
    for (const std::string& prop : schema_.baselineProperties(cls)) {
      const ResolvedField& f = schema_.resolve(cls, prop);
      switch (f.kind) {
        case ValueKind::PointerFlag: defaults[prop] = true; break;
        case ValueKind::String: defaults[prop] = std::string(); break;
        case ValueKind::NoScale:
        case ValueKind::Quantized: defaults[prop] = 0.0f; break;
        case ValueKind::QAnglePrecise: defaults[prop] = Angles{}; break;
        default: defaults[prop] = int64_t{0};
      }
    }
    baselines.entries.push_back({std::to_string(schema_.classId(cls)), encodeFields(schema_, cls, defaults).str()});
  }

  BitWriter signon;
  ProtoWriter tick;
  // One tick before kServerStartTick, so the sign-on comes before the first game packet at script
  // tick 0.
  tick.varint(1, static_cast<uint64_t>(kServerStartTick - 1));
  addMessage(signon, dem::kNetTick, tick.str());
  ProtoWriter clear;
  clear.bytes(1, s_.map);
  addMessage(signon, dem::kSvcClearAllStringTables, clear.str());
  addMessage(signon, dem::kSvcCreateStringTable, createStringTableMessage(baselines));
  addMessage(signon, dem::kSvcCreateStringTable, createStringTableMessage(userinfo));
  ProtoWriter server;
  // Field 11 is the class count. flush derives classIdBits from the same schema_.classes().size(),
  // so the two stay in agreement.
  server.int32(1, s_.build).int32(2, 2).boolean(3, false).boolean(4, true).int32(6, 'w')
      .int32(10, 64).int32(11, static_cast<int32_t>(schema_.classes().size()))
      .int32(12, gotvSlot_);
  if (s_.sendTickRate) server.floatField(13, static_cast<float>(interval));
  server.bytes(14, "csgo").bytes(15, s_.map).bytes(16, "sky_dust").bytes(17, "Kestrum Test Server");
  addMessage(signon, dem::kSvcServerInfo, server.str());
  ProtoWriter cvars;
  auto cvar = [&](const std::string& name, const std::string& value) {
    ProtoWriter c;
    c.bytes(1, name).bytes(2, value);
    cvars.message(1, c);
  };
  // mp_maxrounds is sent only when the script sets it. The freeze time of 15 and the 1.92-minute
  // round time match the 15 and 115 seconds the rules proxy gets in snapshot.
  if (s_.maxRounds) cvar("mp_maxrounds", std::to_string(*s_.maxRounds));
  cvar("mp_freezetime", "15");
  cvar("mp_roundtime", "1.92");
  cvar("mp_halftime", "true");
  cvar("tv_transmitall", "true");
  ProtoWriter setConVar;
  setConVar.message(1, cvars);
  addMessage(signon, dem::kNetSetConVar, setConVar.str());
  addMessage(signon, dem::kGameEventList, gameEventListMessage());
  // The sign-on packet carries tick -1, like the header.
  file_.packet(dem::kDemSignonPacket, -1, signon);

  // The schema, class info and string table commands follow the sign-on packet, and the sync tick
  // command comes last, before snapshot writes the first game packet.
  file_.command(dem::kDemSendTables, -1, schema_.sendTablesPayload(), true);
  file_.command(dem::kDemClassInfo, -1, schema_.classInfoPayload(), true);
  file_.command(dem::kDemStringTables, -1, stringTablesSnapshot({baselines, userinfo}), true);
  file_.command(dem::kDemSyncTick, -1, "", false);
}

// --- the initial snapshot ---------------------------------------------------

void Builder::snapshot() {
  for (auto& [slot, p] : players_) {
    int ctrl = controllerIndex(slot), pawn = pawnIndex(slot);
    // Resetting the serials makes each create below produce serial 1, matching the handles
    // computed with 1 << 14. For example, slot 0 has controller 1 and pawn 72, with handles 16385
    // and 16456.
    serials_[ctrl] = serials_[pawn] = 0;
    // Both handles are needed up front, so take the serials before creating.
    int64_t ctrlHandle = ctrl | (int64_t{1} << 14), pawnHandle = pawn | (int64_t{1} << 14);
    const ScriptPlayer& d = *p.decl;
    create(ctrl, "CCSPlayerController",
           {{"m_iTeamNum", int64_t{p.side}},
            {"m_hPawn", pawnHandle},
            {"m_iszPlayerName", d.name},
            {"m_steamID", static_cast<int64_t>(d.steamId)},
            {"m_pInGameMoneyServices.m_iAccount", int64_t{800}},
            {"m_iPendingTeamNum", int64_t{p.side}},
            {"m_hPlayerPawn", pawnHandle},
            {"m_bPawnIsAlive", p.alive},
            {"m_iPawnBotDifficulty", int64_t{d.bot ? 2 : -1}},
            {"m_iPawnHealth", int64_t{p.alive ? 100 : 0}}});
    // Cell 32 times 512 is 16384, the shift move uses, so with movement off every pawn sits near
    // the origin and is spread along x by 16 units per slot.
    create(pawn, "CCSPlayerPawn",
           {{"m_iTeamNum", int64_t{p.side}},
            {"m_hController", ctrlHandle},
            {"m_iHealth", int64_t{p.alive ? 100 : 0}},
            {"m_lifeState", int64_t{p.alive ? 0 : 2}},
            {"CBodyComponent.m_cellX", int64_t{32}},
            {"CBodyComponent.m_cellY", int64_t{32}},
            {"CBodyComponent.m_cellZ", int64_t{32}},
            {"CBodyComponent.m_vecX", static_cast<float>(16 * slot)},
            {"m_angEyeAngles", Angles{0.0f, static_cast<float>(10 * slot), 0.0f}}});
  }
  // The recorder's controller has no pawn. It must exist before syncRosters, which takes its
  // handle for team 0.
  create(controllerIndex(gotvSlot_), "CCSPlayerController",
         {{"m_iszPlayerName", std::string("DemoRecorder")},
          {"m_hPawn", kNullHandle},
          {"m_hPlayerPawn", kNullHandle},
          {"m_iPawnBotDifficulty", int64_t{-1}}});
  for (int team = 0; team < 4; ++team) {
    // Seeded from the script so the later swap and clan verbs start from the declared names.
    clan_[team] = s_.clan[team];
    create(kTeamBase + team, "CCSTeam",
           {{"m_iTeamNum", int64_t{team}},
            {"m_szTeamname", std::string(kTeamNames[team])},
            {"m_szClanTeamname", clan_[team]}});
  }
  Props rules{{"m_pGameRules.m_iRoundTime", int64_t{115}},
              {"m_pGameRules.m_iFreezeTime", int64_t{15}}};
  // Without native round events the end reason starts at -1 instead of at its baseline value.
  if (!s_.nativeRoundEvents) rules["m_pGameRules.m_eRoundEndReason"] = int64_t{-1};
  create(kRulesIndex, "CCSGameRulesProxy", rules);
  // Runs only after every controller exists, because handle() needs each one.
  syncRosters();
  for (auto& [slot, p] : players_) {
    // Players with a side below kSideT start without weapons.
    if (p.side < kSideT) continue;
    giveWeapon(p, p.side == kSideT ? kKnifeT : kKnifeCT);
    giveWeapon(p, p.side == kSideT ? kGlock : kUsp);
  }
  // full makes this a non-delta packet that also carries the match end conditions.
  flush(0, true);
}

// --- players ----------------------------------------------------------------

void Builder::setAlive(Player& p, bool alive) {
  // Keeps the controller's copy and the pawn's copy in agreement. Because set drops unchanged
  // values, calling this on a player already in that state queues nothing.
  p.alive = alive;
  int slot = p.decl->slot;
  set(controllerIndex(slot), "m_bPawnIsAlive", alive);
  set(controllerIndex(slot), "m_iPawnHealth", int64_t{alive ? 100 : 0});
  set(pawnIndex(slot), "m_iHealth", int64_t{alive ? 100 : 0});
  set(pawnIndex(slot), "m_lifeState", int64_t{alive ? 0 : 2});
}

void Builder::setSide(Player& p, int side) {
  // Rosters are not touched here; swap and team follow up with syncRosters.
  p.side = side;
  int slot = p.decl->slot;
  set(controllerIndex(slot), "m_iTeamNum", int64_t{side});
  set(controllerIndex(slot), "m_iPendingTeamNum", int64_t{side});
  set(pawnIndex(slot), "m_iTeamNum", int64_t{side});
}

void Builder::setEquipment(Player& p, int64_t value, bool freezeEnd) {
  // Only freeze_end passes freezeEnd; the equip verb updates just the current value.
  p.equipment = value;
  int pawn = pawnIndex(p.decl->slot);
  set(pawn, "m_unCurrentEquipmentValue", value);
  if (freezeEnd) set(pawn, "m_unFreezetimeEndEquipmentValue", value);
}

void Builder::giveWeapon(Player& p, const WeaponKind& kind) {
  // Steps forward from nextWeapon_, wrapping from kLastWeapon back to kFirstWeapon, past every
  // index with a live entity or an unflushed change. For example, with 200 and 201 taken, the
  // weapon gets 202 and the next search starts at 203.
  int index = nextWeapon_;
  while (entities_.count(index) || pending_.count(index)) index = index >= kLastWeapon ? kFirstWeapon : index + 1;
  // The cursor moves past the chosen index with the same wrap, so choosing 1999 sends the next
  // search back to 200.
  nextWeapon_ = index >= kLastWeapon ? kFirstWeapon : index + 1;
  const ScriptPlayer& d = *p.decl;
  // The owner is the pawn's handle. The original owner's 64-bit id is split into its low and high
  // 32-bit halves.
  create(index, kind.cls,
         {{"m_hOwnerEntity", handle(pawnIndex(d.slot))},
          {"m_iClip1", int64_t{kind.clip}},
          {"m_iItemDefinitionIndex", int64_t{kind.itemIndex}},
          {"m_OriginalOwnerXuidLow", static_cast<int64_t>(d.steamId & 0xFFFFFFFFu)},
          {"m_OriginalOwnerXuidHigh", static_cast<int64_t>(d.steamId >> 32)}});
  // The new weapon goes last, so syncWeaponList makes it the active weapon.
  p.weapons.push_back(index);
  syncWeaponList(p);
}

void Builder::dropWeapons(Player& p) {
  // Each weapon loses its owner but stays an entity until round_start destroys it.
  for (int index : p.weapons) {
    set(index, "m_hOwnerEntity", kNullHandle);
    droppedWeapons_.insert(index);
  }
  p.weapons.clear();
  syncWeaponList(p);
}

void Builder::syncWeaponList(Player& p) {
  int pawn = pawnIndex(p.decl->slot);
  set(pawn, "m_pWeaponServices.m_hMyWeapons", static_cast<int64_t>(p.weapons.size()));
  char name[64];
  for (size_t i = 0; i < p.weapons.size(); ++i) {
    std::snprintf(name, sizeof name, "m_pWeaponServices.m_hMyWeapons.%04zu", i);
    set(pawn, name, handle(p.weapons[i]));
  }
  set(pawn, "m_pWeaponServices.m_hActiveWeapon", p.weapons.empty() ? kNullHandle : handle(p.weapons.back()));
}

void Builder::syncRosters() {
  // Rebuilds each team's m_aPlayers from scratch: the connected players on that team in slot
  // order, and for team 0 the recorder's controller last. For example, two players in slots 0 and
  // 2 on one team give it a length of 2 with handles 16385 and 16387. Because set drops unchanged
  // values, only rosters that changed reach the packet.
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

void Builder::kill(const Player* killer, Player& victim, const std::string& weapon, bool headshot) {
  int vslot = victim.decl->slot;
  // A null killer, for a world death, is sent as kNoPlayer with pawn -1. No assister is ever
  // reported, damage is always 100, and hitgroup is 1 for a headshot, else 2.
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
                 {"headshot", headshot},
                 {"distance", 12.5f},
                 {"dmg_health", int64_t{100}},
                 {"hitgroup", int64_t{headshot ? 1 : 2}}};
  // The event is queued before the victim's state changes, and all of them go out in the same
  // flush.
  event("player_death", std::move(keys));
  setAlive(victim, false);
  dropWeapons(victim);
}

// --- the timeline -----------------------------------------------------------

void Builder::event(std::string_view name, EventKeys keys) {
  // Stamped with the network tick of the timeline tick being applied; it waits in events_ until
  // flush.
  events_.push_back(gameEventMessage(name, keys, netTick(tick_)));
  ++stats_.gameEvents;
}

void Builder::apply(const ScriptEvent& e) {
  // Arguments are read by position without bounds checks.
  const std::string& v = e.verb;
  const auto& a = e.args;
  // Anything other than T or CT, including a misspelling, means spectator.
  auto sideOf = [](const std::string& s) { return s == "T" ? kSideT : s == "CT" ? kSideCT : kSideSpectator; };
  // Each argument has the form name=value; for example, p1=4700 gives p1 an equipment value of
  // 4700. std::stoll throws if the value is not a number.
  auto assignments = [&](bool freezeEnd) {
    for (const std::string& arg : a) {
      size_t eq = arg.find('=');
      setEquipment(player(arg.substr(0, eq)), std::stoll(arg.substr(eq + 1)), freezeEnd);
    }
  };
  if (v == "warmup") {
    // Turning warmup off moves the game phase to 2 and records the end time.
    bool on = a[0] == "on";
    setRule("m_bWarmupPeriod", on);
    setRule("m_gamePhase", int64_t{on ? 0 : 2});
    // The time in seconds is the network tick divided by tickRate.
    if (!on) setRule("m_fWarmupPeriodEnd", static_cast<float>(netTick(tick_)) / s_.tickRate);
  } else if (v == "match_start") {
    // Resets rounds played and both scores. The round results already written into the ring stay
    // as they were.
    event("begin_new_match", {});
    setRule("m_bHasMatchStarted", true);
    totalRoundsPlayed_ = 0;
    setRule("m_totalRoundsPlayed", int64_t{0});
    setRule("m_nRoundsPlayedThisPhase", int64_t{0});
    for (int team = kSideT; team <= kSideCT; ++team) {
      score_[team] = 0;
      set(kTeamBase + team, "m_iScore", int64_t{0});
    }
  } else if (v == "round_start") {
    // Round events are raised only with native round events. When the previous round ended,
    // round_officially_ended comes before round_start.
    if (s_.nativeRoundEvents) {
      if (roundEndedSinceStart_) event("round_officially_ended", {});
      event("round_start", {{"timelimit", int64_t{115}}, {"objective", std::string("BOMB TARGET")}});
    }
    roundEndedSinceStart_ = false;
    // Wraps within 0 to 255, so 255 is followed by 0.
    roundStartCount_ = (roundStartCount_ + 1) & 0xFF;
    setRule("m_nRoundStartCount", int64_t{roundStartCount_});
    // Rounds played plus one, so the first round after match_start is number 1.
    setRule("m_iRoundStartRoundNumber", int64_t{totalRoundsPlayed_ + 1});
    setRule("m_bFreezePeriod", true);
    setRule("m_eRoundWinReason", int64_t{0});
    setRule("m_iRoundWinStatus", int64_t{0});
    setRule("m_fRoundStartTime", static_cast<float>(netTick(tick_)) / s_.tickRate);
    // Weapons dropped last round are destroyed here. Weapons still held are kept, so survivors
    // carry them into the new round.
    for (int index : droppedWeapons_) destroy(index);
    droppedWeapons_.clear();
    for (auto& [slot, p] : players_) {
      if (!p.connected || p.side < kSideT) continue;
      setAlive(p, true);
      // Only players holding nothing get the knife and pistol for their side.
      if (p.weapons.empty()) {
        giveWeapon(p, p.side == kSideT ? kKnifeT : kKnifeCT);
        giveWeapon(p, p.side == kSideT ? kGlock : kUsp);
      }
    }
  } else if (v == "freeze_end") {
    // Equipment is applied before the rifle check reads it. A living player worth at least 2700
    // and holding fewer than three weapons gets a rifle; for example, a fresh spawn with knife and
    // pistol and a value of 3000 gets the AK on T and the M4 otherwise.
    assignments(true);
    for (auto& [slot, p] : players_)
      if (p.alive && p.equipment >= 2700 && p.weapons.size() < 3) giveWeapon(p, p.side == kSideT ? kAk : kM4);
    setRule("m_bFreezePeriod", false);
    event("round_freeze_end", {});
  } else if (v == "equip") {
    assignments(false);
  } else if (v == "kill") {
    Player* killer = a[0] == "world" ? nullptr : &player(a[0]);
    // Any fourth argument marks a headshot, whatever its text.
    kill(killer, player(a[1]), a[2], a.size() == 4);
  } else if (v == "suicide") {
    Player& p = player(a[0]);
    // The player is both killer and victim.
    kill(&p, p, a[1], false);
  } else if (v == "disconnect") {
    Player& p = player(a[0]);
    const ScriptPlayer& d = *p.decl;
    event("player_disconnect", {{"userid", int64_t{d.slot}},
                                {"reason", int64_t{2}},
                                {"name", d.name},
                                {"networkid", std::string(d.bot ? "BOT" : "STEAM")},
                                {"xuid", static_cast<int64_t>(d.steamId)},
                                {"PlayerID", int64_t{d.slot}}});
    // Only a living player drops weapons; a dead one already dropped them when killed.
    if (p.alive) {
      setAlive(p, false);
      dropWeapons(p);
    }
    p.connected = false;
    set(controllerIndex(d.slot), "m_iConnected", int64_t{4});
    syncRosters();
  } else if (v == "round_end") {
    // none maps to team 1. std::stoi throws if the reason is not a number.
    int winner = a[0] == "none" ? 1 : sideOf(a[0]);
    int reason = std::stoi(a[1]);
    // Only a T or CT win with a reason other than 16 counts. Reason 16 instead restarts rounds
    // played at zero.
    bool counts = (winner == kSideT || winner == kSideCT) && reason != 16;
    if (counts) {
      ++totalRoundsPlayed_;
      ++score_[winner];
      set(kTeamBase + winner, "m_iScore", int64_t{score_[winner]});
      char name[64];
      // Results go into a 30-entry ring: round 1 writes .0000, round 30 writes .0029, and round 31
      // overwrites .0000.
      std::snprintf(name, sizeof name, "m_pGameRules.m_iMatchStats_RoundResults.%04d", (totalRoundsPlayed_ - 1) % 30);
      set(kRulesIndex, name, int64_t{reason});
    } else if (reason == 16) {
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
    // Counts the players alive at the moment the round ends.
    setRule("m_iRoundEndPlayerCount", int64_t{aliveCount()});
    setRule("m_nRoundEndCount", int64_t{roundEndCount_});
    if (s_.nativeRoundEvents)
      event("round_end", {{"winner", int64_t{winner}},
                          {"reason", int64_t{reason}},
                          {"message", std::string(roundEndMessage(reason))},
                          {"player_count", int64_t{aliveCount()}}});
  } else if (v == "swap") {
    // Every T or CT player moves to side 5 - side. Clan names and scores are exchanged with them,
    // so each team keeps its own.
    for (auto& [slot, p] : players_)
      if (p.side == kSideT || p.side == kSideCT) setSide(p, 5 - p.side);
    std::swap(clan_[kSideT], clan_[kSideCT]);
    std::swap(score_[kSideT], score_[kSideCT]);
    for (int team = kSideT; team <= kSideCT; ++team) {
      set(kTeamBase + team, "m_szClanTeamname", clan_[team]);
      set(kTeamBase + team, "m_iScore", int64_t{score_[team]});
    }
    // Sides changed, so each team's roster is rebuilt.
    syncRosters();
  } else if (v == "clan") {
    // Any side other than T or CT names the spectator team's clan.
    int team = sideOf(a[0]);
    clan_[team] = a[1];
    set(kTeamBase + team, "m_szClanTeamname", clan_[team]);
  } else if (v == "team") {
    Player& p = player(a[0]);
    setSide(p, sideOf(a[1]));
    syncRosters();
  }
  // "end" only makes sure a packet exists at its tick.
}

// Pawns walk circles: positions, view angles and velocities change every
// tick, like a real match's densest updates.
void Builder::move(int64_t tick) {
  for (auto& [slot, p] : players_) {
    if (!p.alive) continue;
    int pawn = pawnIndex(slot);
    // The phase advances half a radian per second of script time, and each slot starts one radian
    // further on. The radius grows by 40 per slot, so slot 0 circles at 300 and slot 2 at 380.
    double phase = (static_cast<double>(tick) / s_.tickRate) * 0.5 + slot;
    double radius = 300.0 + 40.0 * slot;
    double x = radius * std::cos(phase) - 1000.0, y = radius * std::sin(phase) + 500.0, z = 64.0;
    // Because the phase grows by 0.5 per second, radius * 0.5 makes the velocity below the true
    // rate of change of the circle's position.
    double speed = radius * 0.5;
    auto cellAndOffset = [&](double c, const char* cell, const char* offset) {
      // Shifted by 16384 and split into 512-unit cells plus an offset. For example, slot 0 at tick
      // 0 has x = -700, which shifts to 15684, giving cell 30 and offset 324.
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

void Builder::flush(int64_t tick, bool full) {
  // One packet for the tick holds the queued game events, then the net tick, then the match end
  // conditions on a full packet only, and last the entity changes.
  BitWriter stream;
  for (const std::string& e : events_) addMessage(stream, dem::kGameEvent, e);
  events_.clear();
  ProtoWriter t;
  t.varint(1, static_cast<uint64_t>(netTick(tick)));
  addMessage(stream, dem::kNetTick, t.str());
  if (full) {
    ProtoWriter conditions;
    conditions.int32(1, 0).int32(2, s_.maxRounds.value_or(0)).int32(3, 0).floatField(4, 0.0f);
    addMessage(stream, dem::kMatchEndConditions, conditions.str());
  }
  // Every packet carries an entity message, as the game's do, even when
  // nothing changed.
  {
    std::vector<EntityRecord> records;
    int maxIndex = 0;
    // pending_ is ordered by index, so records go out in ascending index order.
    for (auto& [index, p] : pending_) {
      EntityRecord r;
      r.index = index;
      maxIndex = std::max(maxIndex, index);
      // A record that was only destroyed becomes a delete. A created one sends its queued props
      // with class and serial. An update with no props is skipped.
      if (p.destroy && !p.create) {
        r.op = EntityRecord::Op::Delete;
        ++stats_.entityDeletes;
      } else if (p.create) {
        const Entity& e = entities_.at(index);
        r.op = EntityRecord::Op::Create;
        r.classId = schema_.classId(e.cls);
        r.serial = e.serial;
        r.fields = encodeFields(schema_, e.cls, p.props);
        ++stats_.entityCreates;
      } else {
        if (p.props.empty()) continue;
        r.op = EntityRecord::Op::Update;
        r.fields = encodeFields(schema_, entities_.at(index).cls, p.props);
        ++stats_.entityUpdates;
      }
      records.push_back(std::move(r));
    }
    // Cleared only after every record is built, so changes made from now on belong to the next
    // packet.
    pending_.clear();
    PacketEntitiesInfo info;
    // One past the highest index touched; with nothing pending it is 1.
    info.maxEntries = maxIndex + 1;
    info.isDelta = !full;
    // Each delta is declared against the previous network tick.
    info.deltaFrom = netTick(tick) - 1;
    info.serverTick = static_cast<uint32_t>(netTick(tick));
    info.classIdBits = classIdBits(static_cast<int>(schema_.classes().size()));
    addMessage(stream, dem::kSvcPacketEntities, packetEntitiesMessage(records, info));
  }
  // The packet is stored under the script tick; the net tick message inside carries the shifted
  // tick.
  file_.packet(dem::kDemPacket, tick, stream);
  ++stats_.packets;
  stats_.lastTick = tick;
}

kestrum::Result<std::string> Builder::run(MatchStats* stats) {
  for (const ScriptPlayer& d : s_.players) {
    Player p;
    p.decl = &d;
    p.side = d.side;
    // Players on T or CT start alive and all others start dead. gotvSlot_ ends one past the
    // highest declared slot; for example, slots 0 to 9 give 10.
    p.alive = d.side == kSideT || d.side == kSideCT;
    players_[d.slot] = p;
    gotvSlot_ = std::max(gotvSlot_, d.slot + 1);
  }
  signOn();
  snapshot();
  size_t next = 0;
  // The loop stops after the last event's tick. An empty timeline gives 0, so only the snapshot
  // packet is written unless movement adds a second packet for tick 0.
  int64_t last = s_.timeline.empty() ? 0 : s_.timeline.back().tick;
  for (int64_t tick = 0; tick <= last;) {
    tick_ = tick;
    bool any = false;
    bool boundary = false;
    // Events that share a tick are applied in script order.
    while (next < s_.timeline.size() && s_.timeline[next].tick == tick) {
      const ScriptEvent& e = s_.timeline[next++];
      // What follows a freeze-time end or a round end on the same tick goes
      // out in a further packet of that tick. Readers judge a boundary by
      // the state after its whole packet, which must not already hold the
      // next line's kills or reset the end's win reason.
      if (boundary) flush(tick);
      boundary = e.verb == "freeze_end" || e.verb == "round_end";
      apply(e);
      any = true;
    }
    // Movement runs after the tick's events, so deaths and respawns decide which pawns move.
    if (s_.movement) move(tick);
    // Without movement, a packet is written only for ticks that have events.
    if (any || s_.movement) flush(tick);
    // Without movement the loop jumps straight to the next event's tick; with movement it visits
    // every tick up to the last.
    if (s_.movement || next >= s_.timeline.size()) ++tick;
    else tick = s_.timeline[next].tick;
  }
  file_.finish(stats_.lastTick, stats_.packets,
               s_.sendTickRate ? std::optional<double>(1.0 / s_.tickRate) : std::nullopt);
  // Stats are copied out only when the caller passes a pointer.
  if (stats) *stats = stats_;
  return file_.bytes();
}

}  // namespace

kestrum::Result<std::string> writeMatch(const MatchScript& script, MatchStats* stats) {
  // Each call uses a fresh Builder, so no state carries over from one match to the next.
  Builder b(script);
  return b.run(stats);
}

}  // namespace demowriter
