// String tables. Only two matter to the parser: "userinfo" (player slot ->
// CMsgPlayerInfo) and "instancebaseline" (class id -> default entity
// state). Their entries are kept; other tables are only counted, since each
// create or update message holds the entries of one table alone.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

namespace dem {

inline constexpr int32_t kMaxStringTableEntries = 1 << 16;
// Kept values of one table together; real tables hold well under 1 MiB.
inline constexpr size_t kMaxStringTableBytes = 64u << 20;

struct StringTableEntry {
  std::string key;
  std::vector<uint8_t> value;
};

struct StringTable {
  enum class Kind : uint8_t { Other, UserInfo, InstanceBaseline };

  std::string name;
  Kind kind = Kind::Other;
  bool userDataFixedSize = false;
  int32_t userDataSizeBits = 0;
  int32_t flags = 0;
  bool varintBitCounts = false;
  std::vector<StringTableEntry> entries;  // kept kinds only
  size_t valueBytes = 0;                   // sum of the kept values' sizes

  // Decodes `count` entries of `data` (already decompressed) into entries.
  // `changed` gets every entry index touched, in order.
  kestrum::Status readEntries(std::span<const uint8_t> data, int32_t count, std::vector<int32_t>& changed);
};

}  // namespace dem
