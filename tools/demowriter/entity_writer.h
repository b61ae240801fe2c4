// Entity records of svc_PacketEntities: field data (paths, then values) for
// a set of properties, and the create / update / delete records around it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "bit_writer.h"
#include "schema.h"

namespace demowriter {

struct Angles {
  float pitch = 0, yaw = 0, roll = 0;
  bool operator==(const Angles&) const = default;
};

// A property value; its C++ type must fit the field's kind (integers for the
// varint kinds, float for float kinds, Angles for QAngle, string for text).
using Value = std::variant<bool, int64_t, float, std::string, Angles>;

// Property name ("m_pGameRules.m_bFreezePeriod") -> value.
using Props = std::map<std::string, Value>;

// Field data: all paths (sorted), then all values in the same order.
BitWriter encodeFields(const Schema& schema, const std::string& className, const Props& props);

struct EntityRecord {
  enum class Op { Create, Update, Delete };
  int index = 0;
  Op op = Op::Update;
  int classId = 0;   // Create only
  int serial = 0;    // Create only
  BitWriter fields;  // Create and Update
};

struct PacketEntitiesInfo {
  int maxEntries = 0;
  bool isDelta = true;
  int32_t deltaFrom = 0;
  uint32_t serverTick = 0;
  int classIdBits = 8;
};

// The serialized CSVCMsg_PacketEntities. Records must be in index order.
std::string packetEntitiesMessage(std::vector<EntityRecord>& records, const PacketEntitiesInfo& info);

// floor(log2(n)) + 1: bits of a class id for n classes.
int classIdBits(int classCount);

}  // namespace demowriter
