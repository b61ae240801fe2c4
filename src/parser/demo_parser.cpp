#include "parser/demo_parser.h"

#include <algorithm>
#include <cmath>

#include "parser/message_ids.h"
#include "parser/proto_reader.h"
#include "parser/read_ahead.h"

namespace dem {

using kestrum::fail;

namespace {

constexpr size_t kMaxConVars = 1 << 14;

// Order of a packet's messages: ticks and string tables first (entity
// creation needs the baselines), entities last, so that game events are
// decoded against the state from before the packet's entity update and a
// controller deleted in the same packet still resolves. Messages nobody
// reads have no rank and are not even copied.
constexpr int kRanks = 4;
constexpr int kUnread = -1;
int rankOf(uint32_t type) {
  switch (type) {
    case kNetTick: return 0;
    case kSvcCreateStringTable:
    case kSvcUpdateStringTable: return 1;
    case kNetSetConVar: case kSvcServerInfo: case kSvcClearAllStringTables: case kGameEventList:
    case kGameEvent: case kMatchEndConditions: return 2;
    case kSvcPacketEntities: return 3;
    default: return kUnread;
  }
}

}  // namespace

DemoParser::DemoParser(const Settings& settings, CoreBudget& cores) : settings_(settings), cores_(cores) {}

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
  auto wanted = [floorOnly](uint32_t type) {
    if (floorOnly) return true;
    switch (type) {
      case kDemFileHeader: case kDemFileInfo: case kDemSendTables: case kDemClassInfo:
      case kDemStringTables: case kDemPacket: case kDemSignonPacket:
        return true;
      default:
        return false;  // full packets repeat what the stream already built
    }
  };
  // A parse reads and decompresses on a second thread, ahead of the
  // decoding here, when a core is free for it; the floor stays the cost of
  // reading on one thread. The share is released after the reader stops.
  std::optional<CoreBudget::Share> share;
  std::optional<ReadAhead> ahead;
  if (!floorOnly) {
    share.emplace(cores_);
    if (share->readAhead()) ahead.emplace(file_, wanted);
  }
  for (;;) {
    if (settings_.stop && settings_.stop->load(std::memory_order_relaxed)) return fail(kParseStopped);
    KESTRUM_TRY_ASSIGN(bool more, ahead ? ahead->next(cmd) : file_.next(cmd, wanted));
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
      if (handlers_.fileHeader) handlers_.fileHeader(FileHeader{map});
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
      return stringTables_.readSnapshot(cmd.payload);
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
      rounds_.finishCommand(commandTick_, frame);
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
    if (int rank = rankOf(type); rank != kUnread) messages_.push_back({type, rank, r.position(), size});
    r.skip(size_t{size} * 8);
  }
  stats_.maxPacketLeftoverBits = std::max(stats_.maxPacketLeftoverBits, r.bitsLeft());
  // One pass per rank keeps the order within a rank and stays linear
  // whatever a packet holds; a packet has a handful of messages, so a sort
  // (with its buffer allocated per call) cost more than the passes.
  for (int rank = 0; rank < kRanks; ++rank) {
    for (const MessageRef& ref : messages_) {
      if (ref.rank == rank) KESTRUM_TRY(readMessage(data, ref));
    }
  }
  return {};
}

Status DemoParser::readMessage(std::span<const uint8_t> data, const MessageRef& ref) {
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
  return message(ref.type, bytes);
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
    case kSvcCreateStringTable: return stringTables_.create(body);
    case kSvcUpdateStringTable: return stringTables_.update(body);
    case kSvcClearAllStringTables:
      stringTables_.clear();
      return {};
    case kSvcPacketEntities:
      if (auto s = entities_.readPacketEntities(body, tables_, stringTables_, settings_.strict, *this); !s)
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
      case 10: players_.setMaxClients(std::clamp(m.i32(), 0, kMaxEntities - 1)); break;
      case 11: {
        int32_t maxClasses = m.i32();
        if (maxClasses <= 0 || maxClasses > (1 << 16)) return fail("corrupt server info: class count");
        stats_.maxClasses = maxClasses;
        int bits = 0;
        while ((1 << bits) <= maxClasses) ++bits;  // floor(log2(n)) + 1
        entities_.setClassIdBits(bits);
        break;
      }
      case 12:
        stats_.playerSlot = m.i32();
        players_.setRecorderSlot(stats_.playerSlot);
        break;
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
  rounds_.gameEvent(ev);
  return {};
}

void DemoParser::entityChanged(const Entity& e, const PropValues& before, bool created) {
  switch (e.kind()) {
    case EntityKind::Team: players_.noteTeam(e.index); return;
    case EntityKind::GameRulesProxy: rounds_.gameRulesChanged(e, before, created); return;
    default: return;
  }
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

std::optional<std::string> DemoParser::convar(std::string_view name) const {
  if (auto it = convars_.find(name); it != convars_.end()) return it->second;
  // Casual and competitive servers often leave the round limit out of the
  // convars; the match-end conditions message carries it instead.
  if (name == "mp_maxrounds" && matchEndMaxRounds_ > 0) return std::to_string(matchEndMaxRounds_);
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
