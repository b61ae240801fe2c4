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
  w.bit(true); w.bit(true); w.bit(false); w.cstring("41"); w.bit(true); w.ubitvar(2); w.bytes("ab");
  // entry 1: key from history: first 1 char of "41" + "7" = "47", no value
  w.bit(true); w.bit(true); w.bit(true); w.write(0, 5); w.write(1, 5); w.cstring("7"); w.bit(false);
  // jump: varuint 2 -> relative, index 1 + 2 + 2 = 5; history position out of range gives no prefix
  w.bit(false); w.varuint(2); w.bit(true); w.bit(true); w.write(9, 5); w.write(3, 5); w.cstring("x"); w.bit(false);
  // entry 6: no key (update of an existing entry), value "z"
  w.bit(true); w.bit(false); w.bit(true); w.ubitvar(1); w.bytes("z");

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
  w.bit(false); w.varuint(9); w.bit(true); w.bit(false); w.cstring("10"); w.bit(false);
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
  w.bit(true); w.bit(true); w.bit(false); w.cstring("1");
  w.bit(true); w.bit(true); w.write(packed.size(), 17); w.bytes(packed);
  auto t = keptTable(false, 1);
  std::vector<int32_t> changed;
  ASSERT_TRUE(t.readEntries(span(w.str()), 1, changed));
  EXPECT_EQ(std::string(t.entries[0].value.begin(), t.entries[0].value.end()), value);
}

TEST(StringTable, EmptyValueReplacesTheOldOne) {
  BitWriter w;
  w.bit(true); w.bit(true); w.bit(false); w.cstring("3"); w.bit(true); w.ubitvar(0);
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
  pastEnd.bit(true); pastEnd.bit(false); pastEnd.bit(true); pastEnd.ubitvar(200); pastEnd.bytes("ab");
  BitWriter badSnappy;
  badSnappy.bit(true); badSnappy.bit(false); badSnappy.bit(true); badSnappy.bit(true); badSnappy.ubitvar(3); badSnappy.bytes("\xff\xff\xff");
  BitWriter farJump;
  farJump.bit(false); farJump.varuint(1u << 20); farJump.bit(false); farJump.bit(false);
  BitWriter endlessKey;
  endlessKey.bit(true); endlessKey.bit(true); endlessKey.bit(false); endlessKey.bytes("abc");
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
