#include "string_tables.h"

#include <snappy.h>

#include "bit_writer.h"
#include "proto_writer.h"

namespace demowriter {

namespace {

// Entries in index order, each with its key: parsers disagree on how an
// index jump counts, and one reader only takes the values of keyed entries.
std::string encodeEntries(const StringTable& t) {
  BitWriter w;
  for (const TableEntry& e : t.entries) {
    w.writeBit(true);    // next index
    w.writeBit(true);    // has key
    w.writeBit(false);   // no key history
    w.writeCString(e.key);
    w.writeBit(e.value.has_value());
    if (e.value) {
      if (t.flags & 1) w.writeBit(false);  // not compressed
      w.writeUBitVar(static_cast<uint32_t>(e.value->size()));
      w.writeBytes(*e.value);
    }
  }
  return w.str();
}

}  // namespace

std::string createStringTableMessage(const StringTable& t) {
  std::string raw = encodeEntries(t);
  std::string packed;
  snappy::Compress(raw.data(), raw.size(), &packed);
  ProtoWriter m;
  m.bytes(1, t.name)
      .int32(2, static_cast<int32_t>(t.entries.size()))
      .boolean(3, false)
      .int32(4, 0)
      .int32(5, 0)
      .int32(6, t.flags)
      .bytes(7, packed)
      .int32(8, static_cast<int32_t>(raw.size()))
      .boolean(9, true)
      .boolean(10, true);
  return m.str();
}

std::string stringTablesSnapshot(const std::vector<StringTable>& tables) {
  ProtoWriter snap;
  for (const StringTable& t : tables) {
    ProtoWriter table;
    table.bytes(1, t.name);
    for (const TableEntry& e : t.entries) {
      ProtoWriter item;
      item.bytes(1, e.key);
      if (e.value) item.bytes(2, *e.value);
      table.message(2, item);
    }
    table.int32(4, t.flags);
    snap.message(1, table);
  }
  return snap.str();
}

}  // namespace demowriter
