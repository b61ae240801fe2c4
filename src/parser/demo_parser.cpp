#include "parser/demo_parser.h"

#include <snappy.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "parser/message_ids.h"
#include "parser/proto_reader.h"

namespace dem {

using kestrum::fail;

namespace {

constexpr size_t kMaxConVars = 1 << 14;

// Order of a packet's messages: ticks and string tables first (entity
// creation needs the baselines), entities last, so that game events are
// decoded against the state from before the packet's entity update and a
// controller deleted in the same packet still resolves.
int priorityOf(uint32_t type) {
  switch (type) {
    case kNetTick: return -10;
    case kSvcCreateStringTable:
    case kSvcUpdateStringTable: return -9;
    case kSvcPacketEntities: return 5;
    default: return 0;
  }
}

PlayerInfo parsePlayerInfo(std::span<const uint8_t> bytes) {
  PlayerInfo info;
  if (bytes.empty()) return info;
  ProtoReader m(bytes);
  while (m.next()) {
    switch (m.field()) {
      case 1: info.name = std::string(m.str()); break;
      case 2: info.xuid = m.u64(); break;
      case 3: info.userId = m.i32(); break;
      case 5: info.fakePlayer = m.boolean(); break;
      case 6: info.isHltv = m.boolean(); break;
      default: break;
    }
  }
  info.present = !m.error();
  return info;
}

}  // namespace

DemoParser::DemoParser(const Settings& settings) : settings_(settings) {}

Status DemoParser::run(const std::string& path, const SetupFn& setup, bool floorOnly, bool* openFailed) {
  if (auto s = file_.open(path); !s) {
    if (openFailed) *openFailed = true;
    return s;
  }
  return loop(setup, floorOnly);
}

Status DemoParser::runMemory(std::span<const uint8_t> bytes, const SetupFn& setup) {
  file_.openMemory(bytes);
  return loop(setup, false);
}

Status DemoParser::loop(const SetupFn& setup, bool floorOnly) {
  KESTRUM_TRY(file_.checkMagic());
  if (setup) setup(*this);
  Command cmd;
  bool stopped = false;
  for (;;) {
    auto wanted = [&](uint32_t type) {
      if (floorOnly) return true;
      switch (type) {
        case kDemFileHeader: case kDemFileInfo: case kDemSendTables: case kDemClassInfo:
        case kDemStringTables: case kDemPacket: case kDemSignonPacket:
          return true;
        default:
          return false;  // full packets repeat what the stream already built
      }
    };
    KESTRUM_TRY_ASSIGN(bool more, file_.next(cmd, wanted));
    if (!more) break;
    ++stats_.commands;
    if (cmd.type == kDemStop) stopped = true;
    if (floorOnly) continue;
    KESTRUM_TRY(command(cmd));
  }
  if (!stopped) return fail("the demo ends before its stop command (truncated file)");
  return {};
}

Status DemoParser::command(const Command& cmd) {
  commandTick_ = cmd.tick == kNoTick ? 0 : cmd.tick;
  if (cmd.tick != kNoTick) stats_.lastTick = commandTick_;
  switch (cmd.type) {
    case kDemFileHeader: {
      ProtoReader m(cmd.payload);
      std::optional<std::string> map;
      std::string stamp;
      while (m.next()) {
        switch (m.field()) {
          case 1: stamp = std::string(m.str()); break;
          case 2: header_.networkProtocol = m.i32(); break;
          case 4: header_.clientName = std::string(m.str()); break;
          case 5: map = std::string(m.str()); break;
          case 13: header_.buildNum = m.i32(); break;
          case 15: header_.serverStartTick = m.i32(); break;
          default: break;
        }
      }
      if (m.error()) return fail("corrupt file header");
      header_.mapName = map;
      if (onFileHeader_) onFileHeader_(FileHeader{map});
      return {};
    }
    case kDemFileInfo: {
      ProtoReader m(cmd.payload);
      while (m.next()) {
        if (m.field() == 2) header_.playbackTicks = m.i32();
        if (m.field() == 3) header_.playbackFrames = m.i32();
      }
      if (m.error()) return fail("corrupt file info");
      return {};
    }
    case kDemSendTables:
      return tables_.readSendTables(cmd.payload);
    case kDemClassInfo: {
      KESTRUM_TRY(tables_.readClassInfo(cmd.payload));
      // Other Source 2 games (Deadlock) write the same format; without the
      // CS2 player and game-rules classes there is nothing to report.
      bool controller = false, rules = false;
      for (size_t id = 0; id < tables_.classCount(); ++id) {
        EntityKind kind = tables_.entityClass(static_cast<int32_t>(id))->kind;
        controller = controller || kind == EntityKind::Controller;
        rules = rules || kind == EntityKind::GameRulesProxy;
      }
      if (!controller || !rules) return fail("not a CS2 demo (no CS2 player or game-rules classes)");
      return {};
    }
    case kDemStringTables:
      return readStringTableSnapshot(cmd.payload);
    case kDemPacket:
    case kDemSignonPacket: {
      ProtoReader m(cmd.payload);
      std::span<const uint8_t> data;
      while (m.next())
        if (m.field() == 3) data = m.bytes();
      if (m.error()) return fail("corrupt packet");
      KESTRUM_TRY(packet(data));
      bool frame = cmd.type == kDemPacket;
      if (frame) ++stats_.packets;
      finishCommand(frame);
      return {};
    }
    default:
      return {};
  }
}

Status DemoParser::packet(std::span<const uint8_t> data) {
  BitReader r(data.data(), data.size());
  messages_.clear();
  while (r.bitsLeft() >= 8) {
    uint32_t type = r.readUBitVar();
    uint32_t size = r.readVarUint32();
    if (r.overflowed() || size > r.bitsLeft() / 8) return fail("packet message runs past the end");
    messages_.push_back({type, priorityOf(type), r.position(), size});
    r.skip(size_t{size} * 8);
  }
  stats_.maxPacketLeftoverBits = std::max(stats_.maxPacketLeftoverBits, r.bitsLeft());
  std::stable_sort(messages_.begin(), messages_.end(),
                   [](const MessageRef& a, const MessageRef& b) { return a.priority < b.priority; });
  for (const MessageRef& ref : messages_) {
    switch (ref.type) {
      case kNetTick: case kNetSetConVar: case kSvcServerInfo: case kSvcCreateStringTable:
      case kSvcUpdateStringTable: case kSvcClearAllStringTables: case kSvcPacketEntities:
      case kGameEventList: case kGameEvent: case kMatchEndConditions:
        break;
      default:
        continue;  // nobody reads it; not even copied
    }
    BitReader body(data.data(), data.size());
    body.skip(ref.bitPos);
    std::span<const uint8_t> bytes;
    if (const uint8_t* aligned = body.alignedBytes(ref.size)) {
      bytes = {aligned, ref.size};
    } else {
      scratch_.resize(ref.size);
      body.readBytes(scratch_.data(), ref.size);
      bytes = scratch_;
    }
    KESTRUM_TRY(message(ref.type, bytes));
  }
  return {};
}

Status DemoParser::message(uint32_t type, std::span<const uint8_t> body) {
  switch (type) {
    case kNetTick: {
      ProtoReader m(body);
      while (m.next())
        if (m.field() == 1) netTick_ = m.u32();
      if (m.error()) return fail("corrupt net tick");
      return {};
    }
    case kNetSetConVar: return readConVars(body);
    case kSvcServerInfo: return readServerInfo(body);
    case kSvcCreateStringTable: return createStringTable(body);
    case kSvcUpdateStringTable: return updateStringTable(body);
    case kSvcClearAllStringTables:
      stringTables_.clear();
      return {};
    case kSvcPacketEntities:
      if (auto s = entities_.readPacketEntities(body, tables_, *this, settings_.strict, *this); !s)
        return fail(kestrum::Error::wrap("entity data: %w", s.error()));
      return {};
    case kGameEventList:
      return events_.readDescriptors(body);
    case kGameEvent:
      return readGameEvent(body);
    case kMatchEndConditions: {
      ProtoReader m(body);
      while (m.next())
        if (m.field() == 2) matchEndMaxRounds_ = m.i32();
      if (m.error()) return fail("corrupt match end conditions");
      return {};
    }
    default:
      return {};
  }
}

Status DemoParser::readServerInfo(std::span<const uint8_t> body) {
  ProtoReader m(body);
  while (m.next()) {
    switch (m.field()) {
      case 10: maxClients_ = std::clamp(m.i32(), 0, kMaxEntities - 1); break;
      case 11: {
        int32_t maxClasses = m.i32();
        if (maxClasses <= 0 || maxClasses > (1 << 16)) return fail("corrupt server info: class count");
        stats_.maxClasses = maxClasses;
        int bits = 0;
        while ((1 << bits) <= maxClasses) ++bits;  // floor(log2(n)) + 1
        entities_.setClassIdBits(bits);
        break;
      }
      case 12: stats_.playerSlot = m.i32(); break;
      case 13: {
        float interval = m.f32();
        tickRate_ = interval > 0.0f && std::isfinite(interval) ? 1.0 / interval : 0.0;
        break;
      }
      default: break;
    }
  }
  if (m.error()) return fail("corrupt server info");
  return {};
}

Status DemoParser::readConVars(std::span<const uint8_t> body) {
  ProtoReader m(body);
  while (m.next()) {
    if (m.field() != 1) continue;
    ProtoReader list = m.message();
    while (list.next()) {
      if (list.field() != 1) continue;
      ProtoReader cvar = list.message();
      std::string_view name, value;
      while (cvar.next()) {
        if (cvar.field() == 1) name = cvar.str();
        if (cvar.field() == 2) value = cvar.str();
      }
      if (cvar.error()) return fail("corrupt convars");
      // The game replicates a few dozen; the cap keeps memory bounded.
      if (convars_.size() >= kMaxConVars && !convars_.contains(name)) return fail("too many console variables");
      convars_.insert_or_assign(std::string(name), std::string(value));
    }
    if (list.error()) return fail("corrupt convars");
  }
  if (m.error()) return fail("corrupt convars");
  return {};
}

Status DemoParser::createStringTable(std::span<const uint8_t> body) {
  StringTable table;
  int32_t count = 0;
  std::span<const uint8_t> data;
  bool compressed = false;
  ProtoReader m(body);
  while (m.next()) {
    switch (m.field()) {
      case 1: table.name = std::string(m.str()); break;
      case 2: count = m.i32(); break;
      case 3: table.userDataFixedSize = m.boolean(); break;
      case 5: table.userDataSizeBits = m.i32(); break;
      case 6: table.flags = m.i32(); break;
      case 7: data = m.bytes(); break;
      case 9: compressed = m.boolean(); break;
      case 10: table.varintBitCounts = m.boolean(); break;
      default: break;
    }
  }
  if (m.error()) return fail("corrupt string table");
  if (stringTables_.size() >= 1024) return fail("too many string tables");
  if (table.name == "userinfo") table.kind = StringTable::Kind::UserInfo;
  if (table.name == "instancebaseline") table.kind = StringTable::Kind::InstanceBaseline;
  if (table.kind != StringTable::Kind::Other) {
    if (compressed) {
      size_t length = 0;
      const char* src = reinterpret_cast<const char*>(data.data());
      if (!snappy::GetUncompressedLength(src, data.size(), &length) || length > kMaxCommandBytes)
        return fail("corrupt string table: bad compressed data");
      stringData_.resize(length);
      if (!snappy::RawUncompress(src, data.size(), reinterpret_cast<char*>(stringData_.data())))
        return fail("corrupt string table: bad compressed data");
      data = {stringData_.data(), length};
    }
    changed_.clear();
    KESTRUM_TRY(table.readEntries(data, count, changed_));
    tableEntriesChanged(table, changed_);
  }
  stringTables_.push_back(std::move(table));
  return {};
}

Status DemoParser::updateStringTable(std::span<const uint8_t> body) {
  int32_t id = -1, count = 0;
  std::span<const uint8_t> data;
  ProtoReader m(body);
  while (m.next()) {
    switch (m.field()) {
      case 1: id = m.i32(); break;
      case 2: count = m.i32(); break;
      case 3: data = m.bytes(); break;
      default: break;
    }
  }
  if (m.error()) return fail("corrupt string table update");
  if (id < 0 || id >= static_cast<int32_t>(stringTables_.size())) return fail("update of an unknown string table");
  StringTable& table = stringTables_[static_cast<size_t>(id)];
  if (table.kind == StringTable::Kind::Other) return {};
  changed_.clear();
  KESTRUM_TRY(table.readEntries(data, count, changed_));
  tableEntriesChanged(table, changed_);
  return {};
}

Status DemoParser::readStringTableSnapshot(std::span<const uint8_t> payload) {
  ProtoReader m(payload);
  while (m.next()) {
    if (m.field() != 1) continue;
    ProtoReader t = m.message();
    std::string_view name;
    // The name may follow the items on the wire; find it first.
    while (t.next())
      if (t.field() == 1) name = t.str();
    if (t.error()) return fail("corrupt string table snapshot");
    StringTable* table = nullptr;
    for (auto& candidate : stringTables_)
      if (candidate.name == name) table = &candidate;
    if (!table || table->kind == StringTable::Kind::Other) continue;
    changed_.clear();
    int32_t index = 0;
    ProtoReader items = m.message();
    while (items.next()) {
      if (items.field() != 2) continue;
      if (index >= kMaxStringTableEntries) return fail("corrupt string table snapshot");
      ProtoReader item = items.message();
      if (static_cast<size_t>(index) >= table->entries.size()) table->entries.resize(static_cast<size_t>(index) + 1);
      StringTableEntry& entry = table->entries[static_cast<size_t>(index)];
      while (item.next()) {
        if (item.field() == 1) entry.key = std::string(item.str());
        if (item.field() == 2) {
          table->valueBytes -= entry.value.size();
          entry.value.assign(item.bytes().begin(), item.bytes().end());
          table->valueBytes += entry.value.size();
        }
      }
      if (item.error()) return fail("corrupt string table snapshot");
      if (table->valueBytes > kMaxStringTableBytes) return fail("string table too large");
      changed_.push_back(index++);
    }
    tableEntriesChanged(*table, changed_);
  }
  if (m.error()) return fail("corrupt string table snapshot");
  return {};
}

void DemoParser::tableEntriesChanged(const StringTable& table, const std::vector<int32_t>& changed) {
  for (int32_t index : changed) {
    const StringTableEntry& entry = table.entries[static_cast<size_t>(index)];
    if (table.kind == StringTable::Kind::UserInfo) {
      if (static_cast<size_t>(index) >= userInfo_.size()) userInfo_.resize(static_cast<size_t>(index) + 1);
      userInfo_[static_cast<size_t>(index)] = parsePlayerInfo(entry.value);
    } else if (table.kind == StringTable::Kind::InstanceBaseline) {
      // "41" is the baseline of class 41; "37:4" an alternate one, which
      // entity messages name by entry index instead.
      int32_t classId = 0;
      const std::string& key = entry.key;
      auto [ptr, ec] = std::from_chars(key.data(), key.data() + key.size(), classId);
      if (ec != std::errc() || ptr != key.data() + key.size() || classId < 0 || classId >= (1 << 16)) continue;
      if (static_cast<size_t>(classId) >= classBaselineEntry_.size())
        classBaselineEntry_.resize(static_cast<size_t>(classId) + 1, -1);
      classBaselineEntry_[static_cast<size_t>(classId)] = index;
    }
  }
}

std::span<const uint8_t> DemoParser::baselineEntry(int32_t index) const {
  for (const auto& table : stringTables_) {
    if (table.kind != StringTable::Kind::InstanceBaseline) continue;
    if (index < 0 || static_cast<size_t>(index) >= table.entries.size()) return {};
    return table.entries[static_cast<size_t>(index)].value;
  }
  return {};
}

std::span<const uint8_t> DemoParser::classBaseline(int32_t classId) const {
  if (classId < 0 || static_cast<size_t>(classId) >= classBaselineEntry_.size()) return {};
  return baselineEntry(classBaselineEntry_[static_cast<size_t>(classId)]);
}

Status DemoParser::readGameEvent(std::span<const uint8_t> body) {
  ++stats_.gameEvents;
  DecodedEvent ev;
  KESTRUM_TRY(events_.decode(body, ev));
  if (settings_.countEvents) {
    ProtoReader m(body);
    int32_t id = -1;
    while (m.next())
      if (m.field() == 2) id = m.i32();
    std::string_view name = events_.name(id);
    ++eventCounts_[name.empty() ? std::string("unknown") : std::string(name)];
  }
  Pending p{};
  switch (ev.kind) {
    case GameEventKind::PlayerDeath:
      p.kind = Pending::Kind::Kill;
      p.kill.victim = playerFromKeys(ev.userId, ev.userIdPawn);
      p.kill.killer = playerFromKeys(ev.attacker, ev.attackerPawn);
      if (ev.hasWeapon) p.kill.weapon = Weapon{equipmentFromEventName(ev.weapon)};
      p.kill.headshot = ev.headshot;
      break;
    case GameEventKind::PlayerDisconnect:
      p.kind = Pending::Kind::Disconnect;
      p.disconnect.player = playerFromKeys(ev.userId, -1);
      break;
    case GameEventKind::RoundStart:
      if (tables_.roundsFromGameRules()) return {};  // taken from the game rules instead
      p.kind = Pending::Kind::RoundStart;
      break;
    case GameEventKind::RoundEnd:
      if (tables_.roundsFromGameRules()) return {};
      p.kind = Pending::Kind::RoundEnd;
      p.roundEnd = RoundEnd{static_cast<int>(ev.reason), static_cast<int>(ev.winner)};
      break;
    case GameEventKind::RoundFreezeEnd:
      p.kind = Pending::Kind::FreezeEnd;
      break;
    case GameEventKind::Other:
      return {};
  }
  pending_.push_back(std::move(p));
  return {};
}

void DemoParser::entityChanged(const Entity& e, const PropValues& before, bool created) {
  switch (e.kind()) {
    case EntityKind::Team:
      if (std::find(teamIndices_.begin(), teamIndices_.end(), e.index) == teamIndices_.end())
        teamIndices_.push_back(e.index);
      return;
    case EntityKind::GameRulesProxy:
      break;
    default:
      return;
  }
  gameRulesIndex_ = e.index;
  // Values of a create record are the starting state, not changes.
  if (created) return;
  auto changed = [&](Prop p) { return before[static_cast<size_t>(p)] != e.prop(p); };
  if (tables_.roundsFromGameRules()) {
    // The counters are 8-bit and wrap, so any difference counts.
    if (changed(kPropRoundStartCount)) roundStarted_ = true;
    if (changed(kPropRoundEndCount)) roundEnded_ = true;
  }
  if (before[kPropFreeze] != 0 && e.prop(kPropFreeze) == 0) freezeEnded_ = true;
}

void DemoParser::finishCommand(bool frame) {
  // Order within one tick: round start, the game's own events in stream
  // order (kills before the round end they cause), the end of freeze time
  // seen in the game rules, then the round end.
  auto freezeEnd = [&] {
    if (freezeEndSent_) return;
    freezeEndSent_ = true;
    if (onFreezeTimeEnd_) onFreezeTimeEnd_(FreezeTimeEnd{});
  };
  auto roundStart = [&] {
    freezeEndSent_ = false;
    if (onRoundStart_) onRoundStart_(RoundStart{});
  };
  if (roundStarted_) roundStart();
  // Handlers may not re-enter the parser, so the queue is stable here.
  for (const Pending& p : pending_) {
    switch (p.kind) {
      case Pending::Kind::Kill: if (onKill_) onKill_(p.kill); break;
      case Pending::Kind::Disconnect: if (onPlayerDisconnected_) onPlayerDisconnected_(p.disconnect); break;
      case Pending::Kind::RoundStart: roundStart(); break;
      case Pending::Kind::FreezeEnd: freezeEnd(); break;
      case Pending::Kind::RoundEnd: if (onRoundEnd_) onRoundEnd_(p.roundEnd); break;
    }
  }
  if (freezeEnded_) freezeEnd();
  if (roundEnded_ && onRoundEnd_) {
    const Entity* rules = gameRules();
    RoundEnd end;
    if (rules) {
      end.reason = static_cast<int>(rules->prop(kPropRoundEndReason));
      end.winner = static_cast<int>(rules->prop(kPropRoundEndWinner));
    }
    onRoundEnd_(end);
  }
  pending_.clear();
  roundStarted_ = roundEnded_ = freezeEnded_ = false;
  if (frame && onFrameDone_) onFrameDone_(FrameDone{});
}

const Entity* DemoParser::gameRules() const {
  const Entity* e = entities_.get(gameRulesIndex_);
  return e && e->kind() == EntityKind::GameRulesProxy ? e : nullptr;
}

bool DemoParser::isWarmupPeriod() const {
  const Entity* e = gameRules();
  return e && e->prop(kPropWarmup) != 0;
}

bool DemoParser::isMatchStarted() const {
  const Entity* e = gameRules();
  return e && e->prop(kPropMatchStarted) != 0;
}

int64_t DemoParser::totalRoundsPlayed() const {
  const Entity* e = gameRules();
  return e ? e->prop(kPropTotalRoundsPlayed) : 0;
}

const PlayerInfo* DemoParser::playerInfo(int32_t slot) const {
  if (slot < 0 || static_cast<size_t>(slot) >= userInfo_.size()) return nullptr;
  const PlayerInfo& info = userInfo_[static_cast<size_t>(slot)];
  return info.present ? &info : nullptr;
}

bool DemoParser::isRecorder(int32_t slot) const {
  if (slot == stats_.playerSlot) return true;
  const PlayerInfo* info = playerInfo(slot);
  return info && info->isHltv;
}

Player DemoParser::makePlayer(const Entity& controller) const {
  Player p;
  int32_t slot = controller.index - 1;
  const PlayerInfo* info = playerInfo(slot);
  p.steamId = static_cast<uint64_t>(controller.prop(kPropSteamId));
  if (p.steamId == 0 && info && !info->fakePlayer) p.steamId = info->xuid;
  p.userId = info ? info->userId : -1;
  p.name = controller.text.empty() && info ? info->name : controller.text;
  p.side = static_cast<int>(controller.prop(kPropTeamNum));
  p.entityIndex = controller.index;
  p.alive = controller.prop(kPropPawnIsAlive) != 0;
  const Entity* pawn = entities_.byHandle(static_cast<uint64_t>(controller.prop(kPropPlayerPawn)));
  if (pawn && pawn->kind() == EntityKind::PlayerPawn) p.equipmentValue = pawn->prop(kPropEquipmentValue);
  p.connected = controller.prop(kPropConnected) == 0;
  return p;
}

std::optional<Player> DemoParser::playerFromController(const Entity* controller) const {
  if (!controller || controller->kind() != EntityKind::Controller) return std::nullopt;
  return makePlayer(*controller);
}

std::optional<Player> DemoParser::playerFromKeys(int64_t slot, int64_t pawnHandle) const {
  if (slot >= 0) {
    if (auto p = playerFromController(entities_.get((slot & 0xFF) + 1))) return p;
  }
  if (const Entity* pawn = entities_.byEventHandle(pawnHandle)) {
    if (auto p = playerFromController(entities_.byHandle(static_cast<uint64_t>(pawn->prop(kPropController))))) return p;
  }
  return std::nullopt;
}

std::vector<Player> DemoParser::allPlayers() const {
  std::vector<Player> players;
  for (int32_t index = 1; index <= maxClients_; ++index) {
    const Entity* e = entities_.get(index);
    if (e && e->kind() == EntityKind::Controller) players.push_back(makePlayer(*e));
  }
  return players;
}

std::vector<Player> DemoParser::participants() const {
  std::vector<Player> players;
  for (int32_t index = 1; index <= maxClients_; ++index) {
    const Entity* e = entities_.get(index);
    if (!e || e->kind() != EntityKind::Controller || isRecorder(index - 1)) continue;
    Player p = makePlayer(*e);
    if (p.connected && (p.side == kSideT || p.side == kSideCT)) players.push_back(std::move(p));
  }
  return players;
}

std::optional<std::string> DemoParser::convar(std::string_view name) const {
  if (auto it = convars_.find(name); it != convars_.end()) return it->second;
  // Casual and competitive servers often leave the round limit out of the
  // convars; the match-end conditions message carries it instead.
  if (name == "mp_maxrounds" && matchEndMaxRounds_ > 0) return std::to_string(matchEndMaxRounds_);
  return std::nullopt;
}

std::optional<TeamState> DemoParser::team(int side) const {
  for (int32_t index : teamIndices_) {
    const Entity* e = entities_.get(index);
    if (!e || e->kind() != EntityKind::Team || e->prop(kPropTeamNum) != side) continue;
    return TeamState{true, e->text};
  }
  return std::nullopt;
}

Status parseFile(const std::string& path, const Settings& settings, const SetupFn& setup) {
  DemoParser parser(settings);
  bool openFailed = false;
  if (auto s = parser.run(path, setup, false, &openFailed); !s)
    return fail(kestrum::Error::wrap(openFailed ? "failed to open file: %w" : "failed to parse demo: %w", s.error()));
  return {};
}

}  // namespace dem
