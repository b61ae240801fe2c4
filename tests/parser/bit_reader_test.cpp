#include "parser/bit_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "parser/demo_parser.h"
#include "parser/proto_reader.h"

namespace {

struct BitCase {
  const char* name;
  std::vector<uint8_t> bytes;
  std::function<uint64_t(dem::BitReader&)> read;
  uint64_t want;
};

TEST(BitReader, PrimitivesDecodeHandBuiltBytes) {
  using R = dem::BitReader;
  const BitCase cases[] = {
      {"lsb first", {0xB5}, [](R& r) { return r.read(3); }, 0x5},
      {"across bytes", {0xF0, 0x0F}, [](R& r) { r.read(4); return r.read(8); }, 0xFF},
      {"32 bits unaligned", {0xFF, 0x78, 0x56, 0x34, 0x12, 0x00}, [](R& r) { r.read(4); return r.read(32); }, 0x2345678F},
      {"varuint32 one byte", {0x7F}, [](R& r) { return r.readVarUint32(); }, 127},
      {"varuint32 two bytes", {0xAC, 0x02}, [](R& r) { return r.readVarUint32(); }, 300},
      {"varuint32 five bytes", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, [](R& r) { return r.readVarUint32(); }, 0xFFFFFFFF},
      {"varuint32 stops after five", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, [](R& r) { r.readVarUint32(); return r.position(); }, 40},
      {"varuint64 ten bytes", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, [](R& r) { return r.readVarUint64(); }, ~0ull},
      {"varint32 zigzag negative", {0x03}, [](R& r) { return static_cast<uint64_t>(r.readVarInt32()); }, static_cast<uint64_t>(-2)},
      {"varint32 zigzag positive", {0x04}, [](R& r) { return static_cast<uint64_t>(r.readVarInt32()); }, 2},
      {"ubitvar small", {0x05}, [](R& r) { return r.readUBitVar(); }, 5},
      {"ubitvar 4 more bits", {0x9F, 0x02}, [](R& r) { return r.readUBitVar(); }, 0xAF},
      {"ubitvar 8 more bits", {0xA3, 0x04}, [](R& r) { return r.readUBitVar(); }, 0x123},
      {"ubitvar 28 more bits", {0xF0, 0x59, 0xD1, 0x48, 0x00}, [](R& r) { return r.readUBitVar(); }, 0x12345670},
      {"ubitvarFP 2 bits", {0x05}, [](R& r) { return r.readUBitVarFP(); }, 2},
      {"ubitvarFP 4 bits", {0x26}, [](R& r) { return r.readUBitVarFP(); }, 9},
      {"ubitvarFP 10 bits", {0x44, 0x1F}, [](R& r) { return r.readUBitVarFP(); }, 1000},
      {"ubitvarFP 17 bits", {0x08, 0x6A, 0x18}, [](R& r) { return r.readUBitVarFP(); }, 100000},
      {"ubitvarFP 31 bits", {0xF0, 0xFF, 0xFF, 0xFF, 0x07}, [](R& r) { return r.readUBitVarFP(); }, 0x7FFFFFFF},
      {"u64 little endian", {1, 2, 3, 4, 5, 6, 7, 8}, [](R& r) { return r.readU64(); }, 0x0807060504030201},
  };
  for (const auto& c : cases) {
    dem::BitReader r(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(c.read(r), c.want) << c.name;
    EXPECT_FALSE(r.overflowed()) << c.name;
  }
}

TEST(BitReader, ReadingPastTheEndYieldsZerosAndFlagsOverflow) {
  const uint8_t bytes[] = {0xFF};
  dem::BitReader r(bytes, 1);
  EXPECT_EQ(r.read(4), 0xFu);
  EXPECT_EQ(r.read(8), 0xFu);  // four real bits, four zeros
  EXPECT_TRUE(r.overflowed());
  EXPECT_EQ(r.read(32), 0u);
  EXPECT_EQ(r.bitsLeft(), 0u);
  // A varint that never ends stops at the buffer's end, too.
  const uint8_t endless[] = {0x80, 0x80};
  dem::BitReader v(endless, 2);
  v.readVarUint64();
  EXPECT_TRUE(v.overflowed());
  // Up to the very end is no overflow; a bit past it is, however far the
  // skip, and every read after it is zero.
  dem::BitReader exact(bytes, 1);
  exact.skip(8);
  EXPECT_FALSE(exact.overflowed());
  exact.skip(size_t{1} << 35);
  EXPECT_TRUE(exact.overflowed());
  EXPECT_EQ(exact.readVarUint32(), 0u);
  EXPECT_EQ(exact.read(32), 0u);
  EXPECT_EQ(exact.bitsLeft(), 0u);
}

TEST(BitReader, UnalignedBytesAreCopiedBitwise) {
  const uint8_t bytes[] = {0x10, 0x32, 0x54, 0x06};
  dem::BitReader r(bytes, sizeof bytes);
  r.read(4);
  uint8_t out[3];
  r.readBytes(out, 3);
  EXPECT_EQ(out[0], 0x21);
  EXPECT_EQ(out[1], 0x43);
  EXPECT_EQ(out[2], 0x65);
  EXPECT_EQ(r.alignedBytes(1), nullptr);
}

// Copying zero bytes into an empty vector passes a null destination; the
// copy must not reach memcpy then (the sanitizers reject it). Found by the
// fuzzer, once through a packet's empty message and once through an empty
// string-table value.
TEST(BitReader, ZeroByteCopiesTouchNothing) {
  dem::BitReader empty(nullptr, 0);
  empty.readBytes(nullptr, 0);
  EXPECT_FALSE(empty.overflowed());
  const uint8_t bytes[] = {0xAB, 0xCD};
  for (size_t skip : {0u, 3u, 16u}) {
    dem::BitReader r(bytes, sizeof bytes);
    r.skip(skip);
    r.readBytes(nullptr, 0);
    EXPECT_EQ(r.position(), skip);
    EXPECT_FALSE(r.overflowed());
  }
}

TEST(BitReader, FuzzInputWithAnEmptyCopyParses) {
  std::ifstream in(std::filesystem::path(KESTRUM_SOURCE_DIR) / "tests/fixtures/fuzz/bit_reader_empty_copy.dem",
                   std::ios::binary);
  const std::vector<uint8_t> demo{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(demo.empty());
  int roundEnds = 0;
  dem::DemoParser parser(dem::Settings{});
  const auto status = parser.runMemory(demo, [&](dem::Parser& p) {
    p.onRoundEnd([&](const dem::RoundEnd&) { ++roundEnds; });
  });
  EXPECT_TRUE(status) << status.error().message();
  EXPECT_EQ(roundEnds, 1);
}

TEST(ProtoReader, WalksFieldsOfEveryWireType) {
  // 1: varint -1 as int32 (ten bytes), 2: "hi", 3: fixed32 float 1.5, 4: fixed64, 5: packed 1,300
  const std::vector<uint8_t> msg = {
      0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01,
      0x12, 0x02, 'h', 'i',
      0x1D, 0x00, 0x00, 0xC0, 0x3F,
      0x21, 1, 0, 0, 0, 0, 0, 0, 0x80,
      0x2A, 0x03, 0x01, 0xAC, 0x02};
  dem::ProtoReader r(msg);
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.i32(), -1);
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.str(), "hi");
  ASSERT_TRUE(r.next());
  EXPECT_FLOAT_EQ(r.f32(), 1.5f);
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.u64(), 0x8000000000000001ull);
  ASSERT_TRUE(r.next());
  std::vector<uint64_t> packed;
  EXPECT_TRUE(r.forEachVarint([&](uint64_t v) { packed.push_back(v); }));
  EXPECT_EQ(packed, (std::vector<uint64_t>{1, 300}));
  EXPECT_FALSE(r.next());
  EXPECT_FALSE(r.error());
}

TEST(ProtoReader, RejectsCorruptMessages) {
  const std::vector<std::vector<uint8_t>> cases = {
      {0x12, 0x05, 'a'},        // length past the end
      {0x0B},                   // group start: never used by demos
      {0x08, 0x80},             // varint cut short
      {0x1D, 0x00, 0x00},       // fixed32 cut short
  };
  for (const auto& msg : cases) {
    dem::ProtoReader r(msg);
    while (r.next()) {
    }
    EXPECT_TRUE(r.error()) << msg.size();
  }
}

}  // namespace
