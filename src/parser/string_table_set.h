// The string tables of the stream, as created, updated, cleared and
// snapshotted by the demo's messages. Hands changed "userinfo" entries to the
// player registry and serves the "instancebaseline" entries as the entity
// reader's baselines.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "parser/entities.h"
#include "parser/player_registry.h"
#include "parser/string_tables.h"

namespace dem {

class StringTableSet final : public BaselineSource {
 public:
  // `players` must outlive the set.
  explicit StringTableSet(PlayerRegistry& players) : players_(players) {}

  // svc_CreateStringTable, svc_UpdateStringTable, svc_ClearAllStringTables.
  kestrum::Status create(std::span<const uint8_t> body);
  kestrum::Status update(std::span<const uint8_t> body);
  void clear() { tables_.clear(); }
  // DEM_StringTables: the full content of tables created earlier.
  kestrum::Status readSnapshot(std::span<const uint8_t> payload);

  // BaselineSource
  std::span<const uint8_t> classBaseline(int32_t classId) const override;
  std::span<const uint8_t> baselineEntry(int32_t index) const override;

 private:
  void entriesChanged(const StringTable& table);

  PlayerRegistry& players_;
  std::vector<StringTable> tables_;            // in creation order since the last clear
  std::vector<int32_t> classBaselineEntry_;    // class id -> baseline table entry, -1 none
  std::vector<uint8_t> decompressed_;          // one table's data, reused
  std::vector<int32_t> changed_;               // entries touched by the current message
};

}  // namespace dem
