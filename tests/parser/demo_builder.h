// Builds small, valid CS2 demo files in memory: the framing, a tiny set of
// send tables (game rules, controller, pawn, team), string tables, game
// events and entity records. Tests use it to script what real samples do
// not hold (round ends, kills of every kind), and the fuzzer's seed
// generator uses it for its corpus. The bytes are written with the demo
// writer's library; this file only says what goes into them.
#pragma once

#include <snappy.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "bit_writer.h"
#include "demo_file.h"
#include "field_path_writer.h"
#include "parser/message_ids.h"
#include "proto_writer.h"

namespace demtest {

using demowriter::BitWriter;
using demowriter::ProtoWriter;

// Class ids of the builder's send tables.
enum ClassId : uint32_t { kRulesProxy = 0, kController = 1, kPawn = 2, kTeam = 3, kClassCount = 4 };

// Fields of each class, by position (the field-path index).
enum RulesField : int { kWarmup, kFreeze, kMatchStarted, kRoundsPlayed, kRoundStartCount, kRoundEndCount, kEndWinner, kEndReason };
enum ControllerField : int { kCtrlTeam, kCtrlName, kCtrlSteamID, kCtrlAlive, kCtrlPawn, kCtrlConnected };
enum PawnField : int { kPawnTeam, kPawnEquipment, kPawnController };
enum TeamField : int { kTeamNum, kTeamClan };

// One value of an entity record: a path of one or two indices and its value.
struct FieldValue {
  std::vector<int> path;
  enum Kind { Bool, UInt, SInt, Text, Fixed64 } kind = UInt;
  uint64_t number = 0;
  std::string text;
};

inline FieldValue boolAt(std::vector<int> p, bool v) { return {std::move(p), FieldValue::Bool, v ? 1u : 0u, {}}; }
inline FieldValue uintAt(std::vector<int> p, uint64_t v) { return {std::move(p), FieldValue::UInt, v, {}}; }
inline FieldValue sintAt(std::vector<int> p, int32_t v) {
  return {std::move(p), FieldValue::SInt, static_cast<uint64_t>(static_cast<uint32_t>(v)), {}};
}
inline FieldValue textAt(std::vector<int> p, std::string v) { return {std::move(p), FieldValue::Text, 0, std::move(v)}; }
inline FieldValue fixed64At(std::vector<int> p, uint64_t v) { return {std::move(p), FieldValue::Fixed64, v, {}}; }

// Game-rules fields live under the proxy's pointer field 0.
inline std::vector<int> rules(int field) { return {0, field}; }

// Writes the field paths (ascending) and then the values.
inline void writeFields(BitWriter& w, const std::vector<FieldValue>& values) {
  std::vector<demowriter::Path> paths;
  for (const FieldValue& v : values) paths.emplace_back(v.path.begin(), v.path.end());
  demowriter::writeFieldPaths(w, paths);
  for (const FieldValue& v : values) {
    switch (v.kind) {
      case FieldValue::Bool: w.writeBit(v.number != 0); break;
      case FieldValue::UInt: w.writeVarUint64(v.number); break;
      case FieldValue::SInt: w.writeVarInt32(static_cast<int32_t>(static_cast<uint32_t>(v.number))); break;
      case FieldValue::Text: w.writeCString(v.text); break;
      case FieldValue::Fixed64: w.writeU64(v.number); break;
    }
  }
}

// Records of one svc_PacketEntities message.
class EntityRecords {
 public:
  EntityRecords& create(int index, ClassId cls, uint32_t serial, const std::vector<FieldValue>& values) {
    header(index);
    w_.write(2, 2);
    w_.write(cls, 3);  // 4 classes: 3 bits
    w_.write(serial, 17);
    w_.writeVarUint32(0);
    writeFields(w_, values);
    ++count_;
    return *this;
  }
  EntityRecords& update(int index, const std::vector<FieldValue>& values) {
    header(index);
    w_.write(0, 2);
    writeFields(w_, values);
    ++count_;
    return *this;
  }
  EntityRecords& remove(int index) {
    header(index);
    w_.write(3, 2);
    ++count_;
    return *this;
  }
  std::string message(bool delta = true) const {
    return ProtoWriter().varint(1, 64).varint(2, count_).varint(3, delta ? 1 : 0).bytes(7, w_.str()).str();
  }

 private:
  void header(int index) {
    w_.writeUBitVar(static_cast<uint32_t>(index - last_ - 1));
    last_ = index;
  }
  BitWriter w_;
  int last_ = -1;
  int count_ = 0;
};

inline std::string snappyCompress(const std::string& s) {
  std::string out;
  snappy::Compress(s.data(), s.size(), &out);
  return out;
}

// A game-event key value as CMsgSource1LegacyGameEvent.key_t.
inline ProtoWriter slotKey(int slot) { return ProtoWriter().varint(1, 9).varint(5, static_cast<uint32_t>(slot)); }
inline ProtoWriter textKey(const std::string& s) { return ProtoWriter().varint(1, 1).bytes(2, s); }
inline ProtoWriter boolKey(bool b) { return ProtoWriter().varint(1, 6).varint(7, b ? 1 : 0); }
inline ProtoWriter byteKey(int v) { return ProtoWriter().varint(1, 5).varint(6, static_cast<uint32_t>(v)); }

// Event ids of the builder's descriptor list.
enum EventId : int { kEventDeath = 1, kEventFreezeEnd = 2, kEventDisconnect = 3, kEventRoundStart = 4, kEventRoundEnd = 5 };

struct Player {
  int slot;
  std::string name;
  uint64_t steamID;  // 0 for bots
  int side;
};

class DemoBuilder {
 public:
  void command(uint32_t type, uint32_t tick, const std::string& payload, bool compress = false) {
    file_.command(type, tick, payload, compress);
  }

  // A packet of (message type, body) pairs.
  static std::string packet(const std::vector<std::pair<uint32_t, std::string>>& messages) {
    BitWriter w;
    for (const auto& [type, body] : messages) demowriter::addMessage(w, type, body);
    return ProtoWriter().bytes(3, w.str()).str();
  }

  // Header, send tables, class info and the sign-on messages: a demo ready
  // for packets, with the given players' userinfo.
  void signon(const std::string& map, const std::vector<Player>& players, bool roundEventsFromRules = true) {
    command(dem::kDemFileHeader, dem::kNoTick,
            ProtoWriter().bytes(1, std::string(dem::kDemoMagic, 8)).varint(2, 14160).bytes(5, map).varint(15, 100).str());
    command(dem::kDemSendTables, dem::kNoTick, sendTables(roundEventsFromRules), true);
    command(dem::kDemClassInfo, dem::kNoTick, classInfo(), true);

    std::vector<std::pair<uint32_t, std::string>> msgs;
    msgs.emplace_back(dem::kSvcClearAllStringTables, "");
    msgs.emplace_back(dem::kSvcCreateStringTable, baselineTable());
    msgs.emplace_back(dem::kSvcCreateStringTable, userInfoTable(players));
    msgs.emplace_back(dem::kSvcServerInfo, ProtoWriter().varint(10, 64).varint(11, kClassCount).varint(12, 63).floatField(13, 1.0f / 64).str());
    ProtoWriter cvars;
    cvars.message(1, ProtoWriter().bytes(1, "mp_freezetime").bytes(2, "15"));
    msgs.emplace_back(dem::kNetSetConVar, ProtoWriter().message(1, cvars).str());
    msgs.emplace_back(dem::kGameEventList, eventList());
    command(dem::kDemSignonPacket, dem::kNoTick, packet(msgs));
    command(dem::kDemSyncTick, dem::kNoTick, "");
  }

  // A packet command at `tick` with entity records and game events.
  void tick(uint32_t tick, const EntityRecords* entities, const std::vector<std::string>& events = {}) {
    std::vector<std::pair<uint32_t, std::string>> msgs;
    msgs.emplace_back(dem::kNetTick, ProtoWriter().varint(1, tick + 100).str());
    for (const auto& e : events) msgs.emplace_back(dem::kGameEvent, e);
    if (entities) msgs.emplace_back(dem::kSvcPacketEntities, entities->message());
    command(dem::kDemPacket, tick, packet(msgs), true);
  }

  void stop(uint32_t tick) {
    command(dem::kDemStop, tick, "");
    command(dem::kDemFileInfo, tick, ProtoWriter().varint(2, tick).str());
  }

  static std::string event(int id, std::initializer_list<ProtoWriter> keys) {
    ProtoWriter w;
    w.varint(2, static_cast<uint32_t>(id));
    for (const auto& k : keys) w.message(3, k);
    return w.str();
  }
  static std::string kill(int victim, int attacker, const std::string& weapon, bool headshot) {
    return event(kEventDeath, {slotKey(victim), slotKey(attacker), textKey(weapon), boolKey(headshot)});
  }

  // The file so far: the magic, then every command written.
  const std::string& bytes() const { return file_.bytes(); }

  // The CDemoClassInfo payload of the builder's classes.
  static std::string classInfo() {
    ProtoWriter classes;
    const char* names[] = {"CCSGameRulesProxy", "CCSPlayerController", "CCSPlayerPawn", "CCSTeam"};
    for (uint32_t i = 0; i < kClassCount; ++i)
      classes.message(1, ProtoWriter().varint(1, i).bytes(2, names[i]));
    return classes.str();
  }

  // The CDemoSendTables payload of the builder's classes.
  static std::string sendTables(bool roundCounters) {
    ProtoWriter m;
    std::vector<std::string> symbols;
    auto sym = [&](const std::string& s) {
      for (size_t i = 0; i < symbols.size(); ++i)
        if (symbols[i] == s) return static_cast<uint32_t>(i);
      symbols.push_back(s);
      return static_cast<uint32_t>(symbols.size() - 1);
    };
    std::vector<ProtoWriter> fields;
    auto field = [&](const std::string& type, const std::string& name, const std::string& encoder = "",
                     const std::string& child = "") {
      ProtoWriter f;
      f.varint(1, sym(type)).varint(2, sym(name));
      if (!encoder.empty()) f.varint(10, sym(encoder));
      if (!child.empty()) f.varint(7, sym(child)).varint(8, 0);
      fields.push_back(f);
      return static_cast<uint32_t>(fields.size() - 1);
    };
    auto serializer = [&](const std::string& name, std::vector<uint32_t> list) {
      ProtoWriter s;
      s.varint(1, sym(name)).varint(2, 0);
      for (uint32_t f : list) s.varint(3, f);
      m.message(1, s);
    };
    serializer("CCSGameRules", {field("bool", "m_bWarmupPeriod"), field("bool", "m_bFreezePeriod"),
                                field("bool", "m_bHasMatchStarted"), field("int32", "m_totalRoundsPlayed"),
                                field("uint8", roundCounters ? "m_nRoundStartCount" : "m_nUnusedA"),
                                field("uint8", roundCounters ? "m_nRoundEndCount" : "m_nUnusedB"),
                                field("int32", "m_iRoundEndWinnerTeam"), field("int32", "m_eRoundEndReason")});
    serializer("CCSGameRulesProxy", {field("CCSGameRules*", "m_pGameRules", "", "CCSGameRules")});
    uint32_t team = field("uint8", "m_iTeamNum");
    serializer("CCSPlayerController", {team, field("char[128]", "m_iszPlayerName"),
                                       field("uint64", "m_steamID", "fixed64"), field("bool", "m_bPawnIsAlive"),
                                       field("CHandle< CCSPlayerPawn >", "m_hPlayerPawn"),
                                       field("PlayerConnectedState", "m_iConnected")});
    serializer("CCSPlayerPawn", {team, field("uint16", "m_unCurrentEquipmentValue"),
                                 field("CHandle< CBasePlayerController >", "m_hController")});
    serializer("CCSTeam", {team, field("char[129]", "m_szClanTeamname")});
    for (const auto& s : symbols) m.bytes(2, s);
    for (const auto& f : fields) m.message(3, f);
    std::string sized;
    ProtoWriter::appendVarint(sized, m.str().size());
    return ProtoWriter().bytes(1, sized + m.str()).str();
  }

 private:
  // Entries of a string table without per-entry compression.
  // `compressionFlag`: the table allows per-entry compression, so each value
  // carries a "compressed" bit (always 0 here).
  static std::string tableData(const std::vector<std::pair<std::string, std::string>>& entries,
                               bool compressionFlag = false) {
    BitWriter w;
    for (const auto& [key, value] : entries) {
      w.writeBit(true);   // next index
      w.writeBit(true);   // has key
      w.writeBit(false);  // no key history
      w.writeCString(key);
      w.writeBit(true);   // has value
      if (compressionFlag) w.writeBit(false);
      w.writeUBitVar(static_cast<uint32_t>(value.size()));
      w.writeBytes(value);
    }
    return w.str();
  }

  static std::string baselineTable() {
    BitWriter empty;  // a baseline without fields
    demowriter::writeOp(empty, dem::FieldPathOp::FieldPathEncodeFinish);
    std::vector<std::pair<std::string, std::string>> entries;
    for (uint32_t c = 0; c < kClassCount; ++c) entries.emplace_back(std::to_string(c), empty.str());
    std::string data = tableData(entries, true);
    return ProtoWriter().bytes(1, "instancebaseline").varint(2, entries.size()).varint(6, 1)
        .bytes(7, snappyCompress(data)).varint(8, data.size()).varint(9, 1).varint(10, 1).str();
  }

  static std::string userInfoTable(const std::vector<Player>& players) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& p : players) {
      while (static_cast<int>(entries.size()) < p.slot) entries.emplace_back(std::to_string(entries.size()), "");
      entries.emplace_back(std::to_string(p.slot), ProtoWriter().bytes(1, p.name).fixed64(2, p.steamID)
          .varint(3, static_cast<uint32_t>(p.slot)).varint(5, p.steamID == 0 ? 1 : 0).str());
    }
    std::string data = tableData(entries);
    return ProtoWriter().bytes(1, "userinfo").varint(2, entries.size()).bytes(7, data).varint(10, 1).str();
  }

  static std::string eventList() {
    auto key = [](int type, const std::string& name) { return ProtoWriter().varint(1, static_cast<uint32_t>(type)).bytes(2, name); };
    ProtoWriter m;
    m.message(1, ProtoWriter().varint(1, kEventDeath).bytes(2, "player_death")
        .message(3, key(9, "userid")).message(3, key(9, "attacker")).message(3, key(1, "weapon")).message(3, key(6, "headshot")));
    m.message(1, ProtoWriter().varint(1, kEventFreezeEnd).bytes(2, "round_freeze_end"));
    m.message(1, ProtoWriter().varint(1, kEventDisconnect).bytes(2, "player_disconnect").message(3, key(9, "userid")));
    m.message(1, ProtoWriter().varint(1, kEventRoundStart).bytes(2, "round_start"));
    m.message(1, ProtoWriter().varint(1, kEventRoundEnd).bytes(2, "round_end")
        .message(3, key(5, "winner")).message(3, key(5, "reason")));
    return m.str();
  }

  demowriter::DemoFile file_;
};

// Entity records that bring the players, their pawns, the four teams and the
// game rules into the game. Controller of slot s is entity s + 1; its pawn is
// entity 100 + s with serial 1.
inline EntityRecords initialEntities(const std::vector<Player>& players, const std::string& ctClan = "",
                                     const std::string& tClan = "") {
  EntityRecords r;
  for (const auto& p : players) {
    r.create(p.slot + 1, kController, 1,
             {uintAt({kCtrlTeam}, static_cast<uint64_t>(p.side)), textAt({kCtrlName}, p.name),
              fixed64At({kCtrlSteamID}, p.steamID), boolAt({kCtrlAlive}, true),
              uintAt({kCtrlPawn}, static_cast<uint64_t>(100 + p.slot) | (1u << 14))});
  }
  for (int side = 0; side <= 3; ++side)
    r.create(65 + side, kTeam, 1, {uintAt({kTeamNum}, static_cast<uint64_t>(side)),
                                   textAt({kTeamClan}, side == 3 ? ctClan : side == 2 ? tClan : "")});
  r.create(70, kRulesProxy, 1, {boolAt({0}, true), boolAt(rules(kWarmup), false), boolAt(rules(kFreeze), true),
                                boolAt(rules(kMatchStarted), true)});
  for (const auto& p : players)
    r.create(100 + p.slot, kPawn, 1, {uintAt({kPawnTeam}, static_cast<uint64_t>(p.side)),
                                      uintAt({kPawnEquipment}, 1000u + static_cast<uint64_t>(p.slot)),
                                      uintAt({kPawnController}, static_cast<uint64_t>(p.slot + 1) | (1u << 14))});
  return r;
}

}  // namespace demtest
