// The entity classes the writer sends: their flattened serializers with the
// game's own field names, types and encoders (a subset of each real class's
// fields, which parsers resolve by name), and how a dotted property name
// turns into a field path and a value encoding.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "field_path_writer.h"
#include "quantized_float.h"

namespace demowriter {

// How a value is written at a path.
enum class ValueKind {
  Bool,           // 1 bit
  VarUint,        // unsigned varint (uint8/16/32, handles, enums)
  VarInt,         // zig-zag varint (int8/16/32)
  Ammo,           // m_iClip1: varint of value + 1
  Fixed64,        // 64 raw bits (m_steamID)
  String,         // zero-terminated
  NoScale,        // 32-bit float
  SimTime,        // m_flSimulationTime: varint of ticks
  QAnglePrecise,  // 3 presence bits, 20-bit angles
  Quantized,      // quantized float of the field
  PointerFlag,    // "is set" bit of a pointer field
  Polymorphic,    // "is set" bit and the 1-based index of the active type
  VectorLength,   // element count of a vector field
};

struct FieldDef {
  std::string type;      // var_type, e.g. "CHandle< CCSPlayerPawn >"
  std::string name;      // var_name
  std::string encoder;   // var_encoder; "" when none
  std::optional<int> bitCount;
  std::optional<float> low, high;
  std::optional<int32_t> flags;
  std::string child;     // nested serializer; "" when none
  int childVersion = 0;
  std::string sendNode;  // "" at the root
  // A polymorphic pointer's possible serializers (name, version).
  std::vector<std::pair<std::string, int>> polymorphic;
};

struct SerializerDef {
  std::string name;
  int version = 0;
  std::vector<FieldDef> fields;
};

struct ResolvedField {
  Path path;
  ValueKind kind = ValueKind::VarUint;
  const FieldDef* field = nullptr;  // the field the value belongs to
  std::optional<QuantizedFloat> quantized;
};

class Schema {
 public:
  // nativeRoundEvents: the game rules lack the round counters that newer
  // builds network (older demos announce rounds with game events only).
  explicit Schema(bool nativeRoundEvents);

  const std::vector<SerializerDef>& serializers() const { return serializers_; }
  // Entity classes in class-id order.
  const std::vector<std::string>& classes() const { return classes_; }
  int classId(const std::string& className) const;
  bool hasProperty(const std::string& className, const std::string& property) const;

  // Resolves "m_pGameRules.m_bFreezePeriod", "m_pWeaponServices.m_hMyWeapons"
  // (the length) or "m_pWeaponServices.m_hMyWeapons.0002" (an element).
  // Aborts on a name the schema does not have: that is a bug in the writer.
  const ResolvedField& resolve(const std::string& className, const std::string& property) const;

  // Every value path of a class with its default value's kind, for the
  // instance baseline: pointer flags and scalar fields (vectors empty).
  std::vector<std::string> baselineProperties(const std::string& className) const;

  // DEM_SendTables and DEM_ClassInfo payloads.
  std::string sendTablesPayload() const;
  std::string classInfoPayload() const;

 private:
  const SerializerDef& serializer(const std::string& name) const;
  void collect(const SerializerDef& s, const std::string& prefix, std::vector<std::string>& out) const;

  std::vector<SerializerDef> serializers_;
  std::vector<std::string> classes_;
  mutable std::map<std::string, ResolvedField> cache_;
};

}  // namespace demowriter
