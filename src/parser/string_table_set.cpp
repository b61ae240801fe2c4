/*
 * Keeps every string table in creation order, so that an update's id indexes tables_, but decodes
 * entries only for the userinfo and instancebaseline tables. create, update and readSnapshot each
 * collect the indices of changed entries in changed_ and then call entriesChanged. entriesChanged
 * hands user info to the player registry and records, per class id, which baseline entry holds
 * that class's baseline. classBaseline and baselineEntry return views into the stored entry bytes.
 */
#include "parser/string_table_set.h"

#include <snappy.h>

#include <charconv>

#include "parser/demo_file.h"
#include "parser/proto_reader.h"

namespace dem {

using kestrum::fail;

namespace {

constexpr size_t kMaxStringTables = 1024;

}  // namespace

// Tables of other kinds are stored by name only, so the ids of later tables still line up with
// update messages. If readEntries fails, the table is not added.
kestrum::Status StringTableSet::create(std::span<const uint8_t> body) {
  StringTable table;
  int32_t count = 0;
  std::span<const uint8_t> data;
  bool compressed = false;
  ProtoReader m(body);
  while (m.next()) {
    switch (m.field()) {
      case 1: table.name = std::string(m.str()); break;
      case 2: count = m.i32(); break;
      case 3: table.userDataFixedSize = m.boolean(); break;
      case 5: table.userDataSizeBits = m.i32(); break;
      case 6: table.flags = m.i32(); break;
      case 7: data = m.bytes(); break;
      case 9: compressed = m.boolean(); break;
      case 10: table.varintBitCounts = m.boolean(); break;
      default: break;
    }
  }
  if (m.error()) return fail("corrupt string table");
  // The limit is checked before the table is added, so tables_ never grows past kMaxStringTables.
  if (tables_.size() >= kMaxStringTables) return fail("too many string tables");
  if (table.name == "userinfo") table.kind = StringTable::Kind::UserInfo;
  if (table.name == "instancebaseline") table.kind = StringTable::Kind::InstanceBaseline;
  if (table.kind != StringTable::Kind::Other) {
    if (compressed) {
      size_t length = 0;
      const char* src = reinterpret_cast<const char*>(data.data());
      // The decompressed size is checked against kMaxCommandBytes before allocating. decompressed_
      // is reused, so data points into it only until the next decompression.
      if (!snappy::GetUncompressedLength(src, data.size(), &length) || length > kMaxCommandBytes)
        return fail("corrupt string table: bad compressed data");
      decompressed_.resize(length);
      if (!snappy::RawUncompress(src, data.size(), reinterpret_cast<char*>(decompressed_.data())))
        return fail("corrupt string table: bad compressed data");
      data = {decompressed_.data(), length};
    }
    changed_.clear();
    KESTRUM_TRY(table.readEntries(data, count, changed_));
    entriesChanged(table);
  }
  tables_.push_back(std::move(table));
  return {};
}

// Updates to tables of other kinds are accepted and ignored. An id outside the created tables
// fails.
kestrum::Status StringTableSet::update(std::span<const uint8_t> body) {
  int32_t id = -1, count = 0;
  std::span<const uint8_t> data;
  ProtoReader m(body);
  while (m.next()) {
    switch (m.field()) {
      case 1: id = m.i32(); break;
      case 2: count = m.i32(); break;
      case 3: data = m.bytes(); break;
      default: break;
    }
  }
  if (m.error()) return fail("corrupt string table update");
  if (id < 0 || id >= static_cast<int32_t>(tables_.size())) return fail("update of an unknown string table");
  StringTable& table = tables_[static_cast<size_t>(id)];
  if (table.kind == StringTable::Kind::Other) return {};
  changed_.clear();
  KESTRUM_TRY(table.readEntries(data, count, changed_));
  entriesChanged(table);
  return {};
}

kestrum::Status StringTableSet::readSnapshot(std::span<const uint8_t> payload) {
  ProtoReader m(payload);
  while (m.next()) {
    if (m.field() != 1) continue;
    ProtoReader t = m.message();
    std::string_view name;
    // The name may follow the items on the wire; find it first.
    while (t.next())
      if (t.field() == 1) name = t.str();
    if (t.error()) return fail("corrupt string table snapshot");
    StringTable* table = nullptr;
    for (auto& candidate : tables_)
      if (candidate.name == name) table = &candidate;
    if (!table || table->kind == StringTable::Kind::Other) continue;
    changed_.clear();
    int32_t index = 0;
    // Reads the same table message again, this time for its items (field 2).
    ProtoReader items = m.message();
    while (items.next()) {
      if (items.field() != 2) continue;
      if (index >= kMaxStringTableEntries) return fail("corrupt string table snapshot");
      ProtoReader item = items.message();
      // Snapshot items replace entries by position starting from 0, growing the table as needed.
      // Entries past the snapshot's item count are kept.
      if (static_cast<size_t>(index) >= table->entries.size()) table->entries.resize(static_cast<size_t>(index) + 1);
      StringTableEntry& entry = table->entries[static_cast<size_t>(index)];
      while (item.next()) {
        if (item.field() == 1) entry.key = std::string(item.str());
        if (item.field() == 2) {
          // valueBytes keeps the running total of value sizes, adjusted by the change, and is
          // checked against the limit after each item.
          table->valueBytes -= entry.value.size();
          entry.value.assign(item.bytes().begin(), item.bytes().end());
          table->valueBytes += entry.value.size();
        }
      }
      if (item.error()) return fail("corrupt string table snapshot");
      if (table->valueBytes > kMaxStringTableBytes) return fail("string table too large");
      changed_.push_back(index++);
    }
    entriesChanged(*table);
  }
  if (m.error()) return fail("corrupt string table snapshot");
  return {};
}

// Each index in changed_ must lie within table.entries.
void StringTableSet::entriesChanged(const StringTable& table) {
  for (int32_t index : changed_) {
    const StringTableEntry& entry = table.entries[static_cast<size_t>(index)];
    if (table.kind == StringTable::Kind::UserInfo) {
      players_.setUserInfo(index, entry.value);
    } else if (table.kind == StringTable::Kind::InstanceBaseline) {
      // "41" is the baseline of class 41; "37:4" an alternate one, which
      // entity messages name by entry index instead.
      int32_t classId = 0;
      const std::string& key = entry.key;
      auto [ptr, ec] = std::from_chars(key.data(), key.data() + key.size(), classId);
      // Only a key that is a whole decimal in [0, 65536) names a class; other keys are left to
      // lookup by entry index.
      if (ec != std::errc() || ptr != key.data() + key.size() || classId < 0 || classId >= (1 << 16)) continue;
      // New slots start at -1 for classes that have no baseline yet.
      if (static_cast<size_t>(classId) >= classBaselineEntry_.size())
        classBaselineEntry_.resize(static_cast<size_t>(classId) + 1, -1);
      classBaselineEntry_[static_cast<size_t>(classId)] = index;
    }
  }
}

// Uses the first instancebaseline table. An index out of range, including -1, gives an empty span.
// The span views the entry's storage until that entry changes.
std::span<const uint8_t> StringTableSet::baselineEntry(int32_t index) const {
  for (const auto& table : tables_) {
    if (table.kind != StringTable::Kind::InstanceBaseline) continue;
    if (index < 0 || static_cast<size_t>(index) >= table.entries.size()) return {};
    return table.entries[static_cast<size_t>(index)].value;
  }
  return {};
}

std::span<const uint8_t> StringTableSet::classBaseline(int32_t classId) const {
  if (classId < 0 || static_cast<size_t>(classId) >= classBaselineEntry_.size()) return {};
  return baselineEntry(classBaselineEntry_[static_cast<size_t>(classId)]);
}

}  // namespace dem
