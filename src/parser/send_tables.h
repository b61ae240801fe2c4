// The flattened serializers of DEM_SendTables and the entity classes of
// DEM_ClassInfo: for every class, the tree of fields a field path walks,
// with one decoder chosen per field up front.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "parser/field_decoder.h"
#include "parser/props.h"

namespace dem {

struct Serializer;

enum class FieldModel : uint8_t {
  Simple,      // one value
  FixedArray,  // [i] -> element
  FixedTable,  // a pointer: own path = "is set", deeper = child serializer
  VarArray,    // own path = length, [i] -> element
  VarTable,    // own path = length, [i][f] -> field f of element i
};

struct Field {
  std::string name;
  FieldModel model = FieldModel::Simple;
  FieldDecoder decoder;   // the value at the field's own path
  FieldDecoder element;   // array elements
  const Serializer* child = nullptr;
  std::vector<const Serializer*> polymorphic;  // chosen by a 1-based index
};

// What the entity reader does with one value: decode it (a tracked
// property, or a pointer's chosen type) or skip it. Skips of a known width,
// and varint skips, merge with a neighbour of the same sort, so a run of
// values nobody reads costs one step.
struct ValuePlan {
  const FieldDecoder* decoder = nullptr;  // null: the path names no value
  const Field* polymorphic = nullptr;     // a pointer whose value picks its child's type
  uint32_t bits = 0;  // Bits: the width; Varint: how many; Flagged: the value's width
  SkipKind skip = SkipKind::Bits;
  uint8_t merge = 0;  // equal non-zero values merge by adding `bits`
  bool read = false;
  Prop prop = kPropNone;
};
ValuePlan planValue(const FieldDecoder* decoder, Prop prop, const Field* polymorphic);

// A field as the entity reader meets it at the end of a path or on the way
// down, with what it needs in one place instead of behind the Field.
struct FieldPlan {
  ValuePlan own;      // the value at the field's own path
  ValuePlan element;  // arrays: each element's value
  const Field* field = nullptr;
  const Serializer* child = nullptr;
  FieldModel model = FieldModel::Simple;
};

struct Serializer {
  std::string name;
  int32_t version = 0;
  std::vector<const Field*> fields;
  std::vector<Prop> props;  // per field: the tracked property, or kPropNone
  // The plan of every field, made by fieldPlans() on first use: most
  // serializers belong to classes a demo never creates.
  mutable std::vector<FieldPlan> plan;
  mutable bool planned = false;
};

const std::vector<FieldPlan>& planFields(const Serializer& s);
inline const std::vector<FieldPlan>& fieldPlans(const Serializer& s) { return s.planned ? s.plan : planFields(s); }

struct EntityClass {
  std::string name;
  const Serializer* serializer = nullptr;
  EntityKind kind = EntityKind::Other;
};

// Parts of a field's type string, e.g. "CHandle< CCSPlayerPawn >[4]".
struct FieldType {
  std::string base;
  std::string generic;  // the text between "< " and " >", "" when none
  bool pointer = false;
  int32_t count = 0;    // array length, 0 when not an array
};
FieldType parseFieldType(std::string_view text);

class SendTables {
 public:
  // Reads CDemoSendTables. Replaces anything read before.
  kestrum::Status readSendTables(std::span<const uint8_t> payload);
  // Reads CDemoClassInfo; needs the send tables.
  kestrum::Status readClassInfo(std::span<const uint8_t> payload);

  bool ready() const { return !classes_.empty(); }
  const EntityClass* entityClass(int32_t id) const {
    return id >= 0 && id < static_cast<int32_t>(classes_.size()) ? &classes_[id] : nullptr;
  }
  size_t classCount() const { return classes_.size(); }
  // True when the game rules carry the round counters, so round start and
  // end come from them rather than from game events.
  bool roundsFromGameRules() const { return roundsFromRules_; }
  const Serializer* find(const std::string& name) const;
  // Changes whenever either read replaces the fields or classes, so that
  // anything derived from them can tell it is stale.
  uint64_t generation() const { return generation_; }

 private:
  std::deque<Field> fields_;
  std::deque<Serializer> serializers_;
  std::map<std::pair<std::string, int32_t>, const Serializer*> byKey_;
  std::map<std::string, const Serializer*> byName_;  // the last version defined
  std::vector<EntityClass> classes_;
  bool roundsFromRules_ = false;
  uint64_t generation_ = 0;
};

}  // namespace dem
