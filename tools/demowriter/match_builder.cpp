// Entity bookkeeping, the per-tick packet and the main loop over the
// timeline.
#include "match_builder.h"

#include <algorithm>
#include <cstdlib>

#include "parser/message_ids.h"
#include "proto_writer.h"

namespace demowriter {

Player& MatchBuilder::player(const std::string& name) {
  for (auto& [slot, p] : players_)
    if (p.decl && p.decl->name == name) return p;
  std::abort();  // the script was checked when it was parsed
}

int MatchBuilder::aliveCount() const {
  int n = 0;
  for (const auto& [slot, p] : players_) n += p.alive ? 1 : 0;
  return n;
}

// --- entities -------------------------------------------------------------

void MatchBuilder::create(int index, const std::string& cls, const Props& props) {
  Entity e;
  e.cls = cls;
  e.serial = ++serials_[index];
  e.state = props;
  entities_[index] = std::move(e);
  Pending& p = pending_[index];
  p.create = true;
  p.props = props;
}

void MatchBuilder::set(int index, const std::string& prop, Value v) {
  Entity& e = entities_.at(index);
  auto it = e.state.find(prop);
  if (it != e.state.end() && it->second == v) return;
  e.state[prop] = v;
  pending_[index].props[prop] = std::move(v);
}

void MatchBuilder::destroy(int index) {
  entities_.erase(index);
  Pending& p = pending_[index];
  p.destroy = true;
  p.props.clear();
}

void MatchBuilder::flush(int64_t tick, bool full) {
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
    for (auto& [index, p] : pending_) {
      if (p.create && p.destroy) continue;  // born and gone within the tick
      EntityRecord r;
      r.index = index;
      maxIndex = std::max(maxIndex, index);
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
    pending_.clear();
    PacketEntitiesInfo info;
    info.maxEntries = maxIndex + 1;
    info.isDelta = !full;
    info.deltaFrom = netTick(tick) - 1;
    info.serverTick = static_cast<uint32_t>(netTick(tick));
    info.classIdBits = classIdBits(static_cast<int>(schema_.classes().size()));
    addMessage(stream, dem::kSvcPacketEntities, packetEntitiesMessage(records, info));
  }
  file_.packet(dem::kDemPacket, tick, stream);
  ++stats_.packets;
  stats_.lastTick = tick;
}

kestrum::Result<std::string> MatchBuilder::run(MatchStats* stats) {
  for (const ScriptPlayer& d : s_.players) {
    Player p;
    p.decl = &d;
    p.side = d.side;
    p.alive = d.side == kSideT || d.side == kSideCT;
    players_[d.slot] = p;
    gotvSlot_ = std::max(gotvSlot_, d.slot + 1);
  }
  signOn();
  snapshot();
  size_t next = 0;
  int64_t last = s_.timeline.empty() ? 0 : s_.timeline.back().tick;
  for (int64_t tick = 0; tick <= last;) {
    tick_ = tick;
    bool any = false;
    bool boundary = false;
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
    if (s_.movement) move(tick);
    if (any || s_.movement) flush(tick);
    if (s_.movement || next >= s_.timeline.size()) ++tick;
    else tick = s_.timeline[next].tick;
  }
  file_.finish(stats_.lastTick, stats_.packets,
               s_.sendTickRate ? std::optional<double>(1.0 / s_.tickRate) : std::nullopt);
  if (stats) *stats = stats_;
  return file_.bytes();
}

kestrum::Result<std::string> writeMatch(const MatchScript& script, MatchStats* stats) {
  MatchBuilder b(script);
  return b.run(stats);
}

}  // namespace demowriter
