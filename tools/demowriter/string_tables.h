// String tables as the writer sends them: svc_CreateStringTable messages and
// the DEM_StringTables snapshot, for `instancebaseline` and `userinfo`.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace demowriter {

struct TableEntry {
  std::string key;
  std::optional<std::string> value;  // nullopt: no user data
};

struct StringTable {
  std::string name;
  int flags = 0;  // 1: entries carry a per-entry compression bit
  std::vector<TableEntry> entries;
};

// svc_CreateStringTable with every entry (whole string data snappy-packed).
std::string createStringTableMessage(const StringTable& table);

// CDemoStringTables snapshot of the given tables.
std::string stringTablesSnapshot(const std::vector<StringTable>& tables);

}  // namespace demowriter
