// The entity table and the reader of svc_PacketEntities. Entities of every
// class are tracked (index, serial, class) so that handles resolve, but only
// the properties in props.h are stored; every other value is decoded only to
// advance the bit stream.
#pragma once

#include <array>
#include <deque>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "parser/field_path.h"
#include "parser/send_tables.h"

namespace dem {

inline constexpr int kMaxEntities = 1 << 14;

using PropValues = std::array<int64_t, kPropCount>;

struct Entity {
  int32_t index = 0;
  uint32_t serial = 0;
  int32_t classId = 0;
  const EntityClass* cls = nullptr;
  bool active = true;
  PropValues props{};
  std::string text;  // kPropText
  // The chosen type of each polymorphic pointer of this entity.
  std::vector<std::pair<const Field*, const Serializer*>> polymorphic;

  EntityKind kind() const { return cls ? cls->kind : EntityKind::Other; }
  int64_t prop(Prop p) const { return props[static_cast<size_t>(p)]; }
};

constexpr uint32_t kindBit(EntityKind k) { return 1u << static_cast<unsigned>(k); }

// Told about tracked entities (kind != Other) as records are applied.
class EntityObserver {
 public:
  virtual ~EntityObserver() = default;
  // The kinds entityChanged is called for, as kindBit()s; asked once per
  // message. Pawns change every tick, and a call that does nothing for them
  // (with the copy of the values before) cost a tenth of the entity reading.
  virtual uint32_t observedKinds() const { return ~kindBit(EntityKind::Other); }
  // `before` holds the values before the record; `created` is true for a
  // create record (its values are the initial state, not changes).
  virtual void entityChanged(const Entity& e, const PropValues& before, bool created) = 0;
};

// Where instance baselines come from (the "instancebaseline" table).
class BaselineSource {
 public:
  virtual ~BaselineSource() = default;
  // The baseline of a class, empty when there is none.
  virtual std::span<const uint8_t> classBaseline(int32_t classId) const = 0;
  // An entry of the baseline table by entry index, empty when there is none.
  virtual std::span<const uint8_t> baselineEntry(int32_t index) const = 0;
};

struct EntityStats {
  int64_t packetEntities = 0;
  int64_t creates = 0;
  int64_t updates = 0;
  int64_t deletes = 0;
  int64_t leaves = 0;
};

class Entities {
 public:
  Entities();

  void setClassIdBits(int bits) { classIdBits_ = bits; }
  void clear();

  // Reads one CSVCMsg_PacketEntities. `strict` also fails when a payload
  // ends with 8 or more unread bits.
  kestrum::Status readPacketEntities(std::span<const uint8_t> message, const SendTables& tables,
                                     const BaselineSource& baselines, bool strict, EntityObserver& observer);

  const Entity* get(int64_t index) const {
    return index >= 0 && static_cast<size_t>(index) < table_.size() ? table_[static_cast<size_t>(index)].get() : nullptr;
  }
  // A networked handle: index in the low 14 bits, serial above.
  const Entity* byHandle(uint64_t handle) const;
  // A pawn handle as game events write it: index in the low 14 bits, the
  // serial's low 10 bits from bit 15.
  const Entity* byEventHandle(int64_t handle) const;

  size_t count() const { return live_; }
  const EntityStats& stats() const { return stats_; }
  // Largest number of unread bits left at the end of an entity payload or
  // baseline (the stream is in step when this stays below 8).
  size_t maxLeftoverBits() const { return maxLeftover_; }

  // Reads the field data of one record into e (exposed for tests).
  kestrum::Status readFields(Entity& e, BitReader& r);

 private:
  kestrum::Status applyBaseline(Entity& e, std::span<const uint8_t> bytes, bool strict);
  // Reads a non-empty baseline into e; returns the bits it left unread.
  kestrum::Result<size_t> readBaseline(Entity& e, std::span<const uint8_t> bytes);
  kestrum::Status checkBaselineConsumed(const Entity& e, size_t bitsLeft, bool strict);
  // applyBaseline for a newly created entity, from classBaselines_ when the
  // same bytes were decoded for its class before.
  kestrum::Status applyClassBaseline(Entity& e, uint64_t tablesGeneration, std::span<const uint8_t> bytes,
                                     bool strict);

  // What a class baseline leaves on a new entity. Creates repeat the same
  // baseline over and over (every dropped weapon, every grenade), and its
  // result depends only on the class and the bytes, so it is decoded once.
  struct DecodedBaseline {
    const EntityClass* cls = nullptr;
    uint64_t tablesGeneration = 0;
    std::vector<uint8_t> bytes;
    PropValues props{};
    std::string text;
    std::vector<std::pair<const Field*, const Serializer*>> polymorphic;
    size_t bitsLeft = 0;
  };
  std::unordered_map<int32_t, DecodedBaseline> classBaselines_;  // by class id
  bool resolve(const Entity& e, const FieldPath& path, const FieldDecoder*& decoder, Prop& prop,
               const Field*& polymorphic);

  // The walk of the previous path of the current record. Paths arrive in
  // order and mostly differ in their last component only, so the walk
  // resumes where the two paths part.
  struct ResolveCache {
    bool valid = false;
    FieldPath path;
    std::array<const Serializer*, kMaxFieldPathDepth> serializer{};  // where v[i] indexes a field
    std::array<bool, kMaxFieldPathDepth> element{};                  // v[i] is a vector element index
  };
  ResolveCache cache_;

  std::vector<std::unique_ptr<Entity>> table_;  // up to the highest index seen, at most kMaxEntities
  // One resolved path of a record: how to read its value, where it goes.
  struct Step {
    const FieldDecoder* decoder = nullptr;
    Prop prop = kPropNone;
    const Field* polymorphic = nullptr;
  };
  void decodeStep(Entity& e, const Step& step, BitReader& r);

  // The walk of the current path, one level per component: the fields (or
  // array) its component indexes. Levels below a changed component are
  // found again; the rest stay, so most paths cost one table lookup.
  struct Level {
    const FieldPlan* fields = nullptr;    // a serializer's fields
    uint32_t count = 0;
    const ValuePlan* element = nullptr;   // an array's elements (the path ends here)
    const Serializer* table = nullptr;    // a vector of tables' elements (the path goes on)
  };
  // Finds levels_[ready, fp.len) for fp; false when the fast walk cannot,
  // and resolve() must.
  bool descend(const Entity& e, const FieldPath& fp, int& ready);
  // The plan of the value fp names, or null when resolve() must say.
  const ValuePlan* planOf(const Entity& e, const FieldPath& fp, int& ready);

  std::array<Level, kMaxFieldPathDepth> levels_{};
  // One value of the record being read: its plan, and the bits (or count)
  // once neighbours merged into it.
  struct Action {
    const ValuePlan* plan;
    uint32_t bits;
  };
  std::vector<Action> actions_;    // reused by every record
  std::deque<ValuePlan> slowPlans_;  // plans of paths resolve() found, for one record
  bool memoizable_ = false;          // the record's actions follow from its path bits alone

  // The path bits of the last record of a class and the actions they gave.
  // Moving entities send the same fields tick after tick, so the next
  // record's paths are most often bit for bit the same; then the actions
  // are taken as they are. Only records whose paths resolve through the
  // plans alone (no pointer of a chosen type) are kept.
  struct RecordMemo {
    const EntityClass* cls = nullptr;
    uint64_t generation = 0;
    size_t bits = 0;
    std::vector<uint32_t> words;  // the path bits, 32 to a word
    std::vector<Action> actions;
  };
  std::vector<RecordMemo> memos_;  // by class id
  uint64_t generation_ = 0;        // of the send tables the records are read with
  kestrum::Status readPaths(Entity& e, BitReader& r, size_t& actionCount);
  void readValues(Entity& e, BitReader& r, const Action* begin, const Action* end);
  const uint16_t* opTable_;          // the field-path operations' decoding table
  std::vector<FieldPath> paths_;  // paths resolved late (after a polymorphic pointer)
  std::vector<std::pair<int32_t, int32_t>> alternates_;
  int classIdBits_ = 0;
  size_t live_ = 0;
  bool sawFullSnapshot_ = false;
  EntityStats stats_;
  size_t maxLeftover_ = 0;
};

}  // namespace dem
