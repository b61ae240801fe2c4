#include "parser/string_tables.h"

#include <gtest/gtest.h>

#include "demo_builder.h"

namespace {

using demtest::BitWriter;

std::span<const uint8_t> span(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

dem::StringTable keptTable(bool varint = true, int flags = 0) {
  dem::StringTable t;
  t.kind = dem::StringTable::Kind::InstanceBaseline;
  t.varintBitCounts = varint;
  t.flags = flags;
  return t;
}

TEST(StringTable, KeysHistoryJumpsAndValues) {
  BitWriter w;
  // entry 0: key "41", value "ab"
  w.writeBit(true); w.writeBit(true); w.writeBit(false); w.writeCString("41"); w.writeBit(true); w.writeUBitVar(2); w.writeBytes("ab");
  // entry 1: key from history: first 1 char of "41" + "7" = "47", no value
  w.writeBit(true); w.writeBit(true); w.writeBit(true); w.write(0, 5); w.write(1, 5); w.writeCString("7"); w.writeBit(false);
  // jump: varuint 2 -> relative, index 1 + 2 + 2 = 5; history position out of range gives no prefix
  w.writeBit(false); w.writeVarUint64(2); w.writeBit(true); w.writeBit(true); w.write(9, 5); w.write(3, 5); w.writeCString("x"); w.writeBit(false);
  // entry 6: no key (update of an existing entry), value "z"
  w.writeBit(true); w.writeBit(false); w.writeBit(true); w.writeUBitVar(1); w.writeBytes("z");

  auto t = keptTable();
  t.entries.resize(7);
  t.entries[6].key = "kept";
  std::vector<int32_t> changed;
  ASSERT_TRUE(t.readEntries(span(w.str()), 4, changed));
  EXPECT_EQ(changed, (std::vector<int32_t>{0, 1, 5, 6}));
  EXPECT_EQ(t.entries[0].key, "41");
  EXPECT_EQ(std::string(t.entries[0].value.begin(), t.entries[0].value.end()), "ab");
  EXPECT_EQ(t.entries[1].key, "47");
  EXPECT_EQ(t.entries[5].key, "x");
  EXPECT_EQ(t.entries[6].key, "kept");
  EXPECT_EQ(std::string(t.entries[6].value.begin(), t.entries[6].value.end()), "z");
}

TEST(StringTable, FirstEntryJumpIsAbsolute) {
  BitWriter w;
  w.writeBit(false); w.writeVarUint64(9); w.writeBit(true); w.writeBit(false); w.writeCString("10"); w.writeBit(false);
  auto t = keptTable();
  std::vector<int32_t> changed;
  ASSERT_TRUE(t.readEntries(span(w.str()), 1, changed));
  EXPECT_EQ(changed, (std::vector<int32_t>{10}));
  EXPECT_EQ(t.entries[10].key, "10");
}

TEST(StringTable, CompressedValuesAndSeventeenBitSizes) {
  std::string value(300, 'q');
  std::string packed = demtest::snappyCompress(value);
  BitWriter w;
  w.writeBit(true); w.writeBit(true); w.writeBit(false); w.writeCString("1");
  w.writeBit(true); w.writeBit(true); w.write(packed.size(), 17); w.writeBytes(packed);
  auto t = keptTable(false, 1);
  std::vector<int32_t> changed;
  ASSERT_TRUE(t.readEntries(span(w.str()), 1, changed));
  EXPECT_EQ(std::string(t.entries[0].value.begin(), t.entries[0].value.end()), value);
}

TEST(StringTable, EmptyValueReplacesTheOldOne) {
  BitWriter w;
  w.writeBit(true); w.writeBit(true); w.writeBit(false); w.writeCString("3"); w.writeBit(true); w.writeUBitVar(0);
  auto t = keptTable();
  t.entries.resize(1);
  t.entries[0].value = {1, 2};
  t.valueBytes = 2;
  std::vector<int32_t> changed;
  ASSERT_TRUE(t.readEntries(span(w.str()), 1, changed));
  EXPECT_TRUE(t.entries[0].value.empty());
  EXPECT_EQ(t.valueBytes, 0u);
}

TEST(StringTable, CorruptDataFails) {
  struct Case {
    const char* name;
    std::string data;
    int count;
  };
  BitWriter pastEnd;
  pastEnd.writeBit(true); pastEnd.writeBit(false); pastEnd.writeBit(true); pastEnd.writeUBitVar(200); pastEnd.writeBytes("ab");
  BitWriter badSnappy;
  badSnappy.writeBit(true); badSnappy.writeBit(false); badSnappy.writeBit(true); badSnappy.writeBit(true); badSnappy.writeUBitVar(3); badSnappy.writeBytes("\xff\xff\xff");
  BitWriter farJump;
  farJump.writeBit(false); farJump.writeVarUint64(1u << 20); farJump.writeBit(false); farJump.writeBit(false);
  BitWriter endlessKey;
  endlessKey.writeBit(true); endlessKey.writeBit(true); endlessKey.writeBit(false); endlessKey.writeBytes("abc");
  const Case cases[] = {
      {"value past the end", pastEnd.str(), 1},
      {"bad compressed value", badSnappy.str(), 1},
      {"index out of range", farJump.str(), 1},
      {"key without terminator", endlessKey.str(), 1},
      {"more entries than data", "", 5},
      {"negative count", "", -1},
  };
  for (const auto& c : cases) {
    auto t = keptTable(true, 1);
    std::vector<int32_t> changed;
    EXPECT_FALSE(t.readEntries(span(c.data), c.count, changed)) << c.name;
  }
}

}  // namespace
