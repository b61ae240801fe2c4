/*
 * Turns property maps into svc_PacketEntities data. encodeFields resolves each property name
 * through the schema, sorts the fields by path, and writes all the paths, then all the values in
 * that order, each value encoded by its field's kind. packetEntitiesMessage frames the records
 * with index deltas and operation bits and wraps them in the message's protobuf fields, using
 * classIdBits for the class id width.
 */
#include "entity_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "proto_writer.h"

namespace demowriter {

namespace {

// Coerces any value to an integer: bool to 0 or 1, float truncated, and string or Angles to 0.
int64_t asInt(const Value& v) {
  if (auto* i = std::get_if<int64_t>(&v)) return *i;
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  if (auto* f = std::get_if<float>(&v)) return static_cast<int64_t>(*f);
  return 0;
}

float asFloat(const Value& v) {
  if (auto* f = std::get_if<float>(&v)) return *f;
  return static_cast<float>(asInt(v));
}

// 20-bit angle in [-180, 180) as the precise QAngle encoding stores it.
uint32_t preciseAngle(float degrees) {
  // Maps degrees to a fraction of a turn, with -180 at 0, then wraps it into [0, 1). For example,
  // 90 gives 270/360 = 0.75, which is 786432 in 20 bits. Both 180 and -180 give 0.
  double turn = (static_cast<double>(degrees) + 180.0) / 360.0;
  turn -= std::floor(turn);
  // Rounding can reach exactly 1 << 20 just below 180, and the mask wraps that to 0.
  return static_cast<uint32_t>(std::lround(turn * (1 << 20))) & ((1u << 20) - 1);
}

void writeValue(BitWriter& w, const ResolvedField& f, const Value& v) {
  switch (f.kind) {
    case ValueKind::Bool:
    case ValueKind::PointerFlag: w.writeBit(asInt(v) != 0); break;
    case ValueKind::Polymorphic: {
      int64_t type = asInt(v);  // 0: not set
      w.writeBit(type > 0);
      w.writeUBitVar(static_cast<uint32_t>(type));
      break;
    }
    case ValueKind::VarUint:
    case ValueKind::VectorLength: w.writeVarUint64(static_cast<uint64_t>(asInt(v))); break;
    case ValueKind::VarInt: w.writeVarInt32(static_cast<int32_t>(asInt(v))); break;
    // Ammo is stored plus one, so -1 is written as 0.
    case ValueKind::Ammo: w.writeVarUint32(static_cast<uint32_t>(asInt(v) + 1)); break;
    case ValueKind::Fixed64: w.writeU64(static_cast<uint64_t>(asInt(v))); break;
    case ValueKind::String: {
      const std::string* s = std::get_if<std::string>(&v);
      // A value that is not a string writes an empty string, which is just the terminating 0 byte.
      w.writeCString(s ? *s : std::string());
      break;
    }
    case ValueKind::NoScale: w.writeFloat(asFloat(v)); break;
    case ValueKind::SimTime: w.writeVarUint32(static_cast<uint32_t>(asInt(v))); break;
    case ValueKind::QAnglePrecise: {
      Angles a;
      if (auto* p = std::get_if<Angles>(&v)) a = *p;
      w.write(0b111, 3);  // all three components present
      w.write(preciseAngle(a.pitch), 20);
      w.write(preciseAngle(a.yaw), 20);
      w.write(preciseAngle(a.roll), 20);
      break;
    }
    case ValueKind::Quantized: f.quantized->write(w, asFloat(v)); break;
  }
}

}  // namespace

BitWriter encodeFields(const Schema& schema, const std::string& className, const Props& props) {
  std::vector<std::pair<const ResolvedField*, const Value*>> items;
  items.reserve(props.size());
  // items points into the schema's resolved fields and into props, so both must outlive this call.
  for (const auto& [name, value] : props) items.emplace_back(&schema.resolve(className, name), &value);
  // Sorting by path replaces the map's name order, because paths must be written in path order.
  std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first->path < b.first->path; });
  std::vector<Path> paths;
  paths.reserve(items.size());
  for (const auto& it : items) paths.push_back(it.first->path);
  BitWriter w;
  writeFieldPaths(w, paths);
  for (const auto& [field, value] : items) writeValue(w, *field, *value);
  return w;
}

int classIdBits(int classCount) {
  int bits = 0;
  while ((1 << bits) <= classCount) ++bits;
  return bits;
}

std::string packetEntitiesMessage(std::vector<EntityRecord>& records, const PacketEntitiesInfo& info) {
  BitWriter w;
  int last = -1;
  for (const EntityRecord& r : records) {
    // Each index is sent as the gap to the previous one minus one, and last starts at -1. For
    // example, indices 0 and 5 are sent as 0 and 4.
    w.writeUBitVar(static_cast<uint32_t>(r.index - last - 1));
    last = r.index;
    switch (r.op) {
      case EntityRecord::Op::Create:
        w.write(0b10, 2);
        w.write(static_cast<uint32_t>(r.classId), info.classIdBits);
        w.write(static_cast<uint32_t>(r.serial), 17);
        w.writeVarUint32(0);  // the extra value CS2 sends after the serial
        w.append(r.fields);
        break;
      case EntityRecord::Op::Update:
        w.write(0b00, 2);
        w.append(r.fields);
        break;
      case EntityRecord::Op::Delete:
        w.write(0b11, 2);
        break;
    }
  }
  ProtoWriter m;
  m.int32(1, info.maxEntries)
      .int32(2, static_cast<int32_t>(records.size()))
      .boolean(3, info.isDelta)
      .boolean(4, false)
      .int32(5, 0);
  // The delta-from tick is present only in delta messages.
  if (info.isDelta) m.int32(6, info.deltaFrom);
  // The entity bit stream goes in field 7 and the server tick in field 12.
  m.bytes(7, w.str()).varint(12, info.serverTick);
  return m.str();
}

}  // namespace demowriter
