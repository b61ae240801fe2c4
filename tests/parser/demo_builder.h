// Builds small, valid CS2 demo files in memory: the framing, a tiny set of
// send tables (game rules, controller, pawn, team), string tables, game
// events and entity records. Tests use it to script what real samples do
// not hold (round ends, kills of every kind), and the fuzzer's seed
// generator uses it for its corpus.
#pragma once

#include <snappy.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "parser/field_path.h"
#include "parser/message_ids.h"

namespace demtest {

class ProtoWriter {
 public:
  ProtoWriter& varint(uint32_t field, uint64_t v) {
    key(field, 0);
    raw(v);
    return *this;
  }
  ProtoWriter& bytes(uint32_t field, const std::string& data) {
    key(field, 2);
    raw(data.size());
    out_ += data;
    return *this;
  }
  ProtoWriter& message(uint32_t field, const ProtoWriter& m) { return bytes(field, m.str()); }
  ProtoWriter& f32(uint32_t field, float f) {
    key(field, 5);
    uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<char>(u >> (8 * i)));
    return *this;
  }
  ProtoWriter& fixed64(uint32_t field, uint64_t v) {
    key(field, 1);
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<char>(v >> (8 * i)));
    return *this;
  }
  const std::string& str() const { return out_; }

  static std::string varintBytes(uint64_t v) {
    ProtoWriter w;
    w.raw(v);
    return w.out_;
  }

 private:
  void key(uint32_t field, int wire) { raw(uint64_t{field} << 3 | static_cast<uint64_t>(wire)); }
  void raw(uint64_t v) {
    do {
      uint8_t b = v & 0x7F;
      v >>= 7;
      out_.push_back(static_cast<char>(v ? b | 0x80 : b));
    } while (v);
  }
  std::string out_;
};

class BitWriter {
 public:
  void write(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) {
      if (bits_ % 8 == 0) out_.push_back(0);
      if ((v >> i) & 1) out_.back() = static_cast<char>(out_.back() | (1 << (bits_ % 8)));
      ++bits_;
    }
  }
  void bit(bool b) { write(b ? 1 : 0, 1); }
  void ubitvar(uint32_t v) {
    if (v < 16) {
      write(v, 6);
    } else if (v < 256) {
      write((v & 15) | 0x10, 6);
      write(v >> 4, 4);
    } else if (v < 4096) {
      write((v & 15) | 0x20, 6);
      write(v >> 4, 8);
    } else {
      write((v & 15) | 0x30, 6);
      write(v >> 4, 28);
    }
  }
  void ubitvarFP(uint32_t v) {
    if (v < 4) { bit(true); write(v, 2); }
    else if (v < 16) { bit(false); bit(true); write(v, 4); }
    else if (v < 1024) { bit(false); bit(false); bit(true); write(v, 10); }
    else if (v < (1u << 17)) { bit(false); bit(false); bit(false); bit(true); write(v, 17); }
    else { write(0, 4); write(v, 31); }
  }
  void varuint(uint64_t v) {
    for (char c : ProtoWriter::varintBytes(v)) write(static_cast<uint8_t>(c), 8);
  }
  void varint32(int32_t v) { varuint(static_cast<uint32_t>((v << 1) ^ (v >> 31))); }
  void bytes(const std::string& s) {
    for (char c : s) write(static_cast<uint8_t>(c), 8);
  }
  void cstring(const std::string& s) {
    bytes(s);
    write(0, 8);
  }
  void op(dem::FieldPathOp op) {
    const auto& code = dem::fieldPathCodes()[static_cast<size_t>(op)];
    write(code.bits, code.length);
  }
  const std::string& str() const { return out_; }
  size_t bits() const { return bits_; }

 private:
  std::string out_;
  size_t bits_ = 0;
};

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

// Writes the field paths (ascending, depth 1 or 2) and then the values.
inline void writeFields(BitWriter& w, const std::vector<FieldValue>& values) {
  using Op = dem::FieldPathOp;
  std::vector<int> prev{-1};
  for (const FieldValue& v : values) {
    const auto& p = v.path;
    if (p.size() == prev.size() && std::equal(p.begin(), p.end() - 1, prev.begin())) {
      int delta = p.back() - prev.back();
      if (delta == 1) w.op(Op::PlusOne);
      else if (delta == 2) w.op(Op::PlusTwo);
      else if (delta == 3) w.op(Op::PlusThree);
      else if (delta == 4) w.op(Op::PlusFour);
      else { w.op(Op::PlusN); w.ubitvarFP(static_cast<uint32_t>(delta - 5)); }
    } else if (p.size() == prev.size() + 1 && std::equal(prev.begin(), prev.end(), p.begin())) {
      w.op(Op::PushOneLeftDeltaZeroRightNonZero);
      w.ubitvarFP(static_cast<uint32_t>(p.back()));
    } else if (p.size() == 2 && prev.size() == 1 && p[0] == prev[0] + 1) {
      w.op(Op::PushOneLeftDeltaOneRightNonZero);
      w.ubitvarFP(static_cast<uint32_t>(p.back()));
    } else if (p.size() == 1 && prev.size() == 2) {
      w.op(Op::PopAllButOnePlusN);
      w.ubitvarFP(static_cast<uint32_t>(p[0] - prev[0] - 1));
    } else {
      w.op(Op::PushOneLeftDeltaZeroRightNonZero);  // unsupported shape: a test bug
    }
    prev = p;
  }
  w.op(Op::FieldPathEncodeFinish);
  for (const FieldValue& v : values) {
    switch (v.kind) {
      case FieldValue::Bool: w.bit(v.number != 0); break;
      case FieldValue::UInt: w.varuint(v.number); break;
      case FieldValue::SInt: w.varint32(static_cast<int32_t>(static_cast<uint32_t>(v.number))); break;
      case FieldValue::Text: w.cstring(v.text); break;
      case FieldValue::Fixed64: w.write(v.number & 0xFFFFFFFF, 32); w.write(v.number >> 32, 32); break;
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
    w_.varuint(0);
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
    w_.ubitvar(static_cast<uint32_t>(index - last_ - 1));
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
  DemoBuilder() {
    out_.assign(dem::kDemoMagic, 8);
    out_.append(8, '\0');
  }

  void command(uint32_t type, uint32_t tick, const std::string& payload, bool compress = false) {
    uint32_t cmd = type | (compress ? uint32_t{dem::kDemIsCompressed} : 0u);
    std::string body = compress ? snappyCompress(payload) : payload;
    out_ += ProtoWriter::varintBytes(cmd) + ProtoWriter::varintBytes(tick) + ProtoWriter::varintBytes(body.size()) + body;
  }

  // A packet of (message type, body) pairs.
  static std::string packet(const std::vector<std::pair<uint32_t, std::string>>& messages) {
    BitWriter w;
    for (const auto& [type, body] : messages) {
      w.ubitvar(type);
      w.varuint(body.size());
      w.bytes(body);
    }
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
    msgs.emplace_back(dem::kSvcServerInfo, ProtoWriter().varint(10, 64).varint(11, kClassCount).varint(12, 63).f32(13, 1.0f / 64).str());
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

  const std::string& bytes() const { return out_; }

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
    return ProtoWriter().bytes(1, ProtoWriter::varintBytes(m.str().size()) + m.str()).str();
  }

 private:
  // Entries of a string table without per-entry compression.
  // `compressionFlag`: the table allows per-entry compression, so each value
  // carries a "compressed" bit (always 0 here).
  static std::string tableData(const std::vector<std::pair<std::string, std::string>>& entries,
                               bool compressionFlag = false) {
    BitWriter w;
    for (const auto& [key, value] : entries) {
      w.bit(true);   // next index
      w.bit(true);   // has key
      w.bit(false);  // no key history
      w.cstring(key);
      w.bit(true);   // has value
      if (compressionFlag) w.bit(false);
      w.ubitvar(static_cast<uint32_t>(value.size()));
      w.bytes(value);
    }
    return w.str();
  }

  static std::string baselineTable() {
    BitWriter empty;  // a baseline without fields
    empty.op(dem::FieldPathOp::FieldPathEncodeFinish);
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

  std::string out_;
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
