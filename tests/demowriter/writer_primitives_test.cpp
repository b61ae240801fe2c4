// The writer's encoders read back through the parser's own readers: a value
// that does not survive the trip would make every generated demo suspect.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "bit_writer.h"
#include "parser/bit_reader.h"
#include "parser/field_path.h"
#include "parser/quantized_float.h"
#include "field_path_writer.h"
#include "quantized_float.h"

namespace demowriter {
namespace {

dem::BitReader readerOf(BitWriter& w) {
  w.write(0, 32);  // the reader peeks ahead
  return dem::BitReader(w.bytes().data(), w.bytes().size());
}

TEST(BitWriter, ValuesReadBackAcrossByteBoundaries) {
  const uint32_t ubitvars[] = {0, 15, 16, 255, 256, 4095, 4096, 0x0FFFFFFF};
  const uint32_t fpvars[] = {0, 3, 4, 15, 16, 1023, 1024, 131071, 131072, 0x7FFFFFFF};
  const uint64_t varuints[] = {0, 127, 128, 300, 0xFFFFFFFFull, 0x7FFFFFFFFFFFFFFFull};
  const int32_t varints[] = {0, -1, 1, -64, 63, INT32_MIN, INT32_MAX};
  BitWriter w;
  w.write(0b101, 3);  // knocks everything after it off byte alignment
  for (uint32_t v : ubitvars) w.writeUBitVar(v);
  for (uint32_t v : fpvars) w.writeUBitVarFP(v);
  for (uint64_t v : varuints) w.writeVarUint64(v);
  for (int32_t v : varints) w.writeVarInt32(v);
  w.writeCString("Anna");
  w.writeU64(76561198000000001ull);
  w.writeFloat(-1.5f);
  dem::BitReader r = readerOf(w);
  EXPECT_EQ(r.read(3), 0b101u);
  for (uint32_t v : ubitvars) EXPECT_EQ(r.readUBitVar(), v);
  for (uint32_t v : fpvars) EXPECT_EQ(r.readUBitVarFP(), v);
  for (uint64_t v : varuints) EXPECT_EQ(r.readVarUint64(), v);
  for (int32_t v : varints) EXPECT_EQ(r.readVarInt32(), v);
  std::string s;
  for (uint32_t c; (c = r.read(8)) != 0;) s.push_back(static_cast<char>(c));
  EXPECT_EQ(s, "Anna");
  EXPECT_EQ(r.readU64(), 76561198000000001ull);
  EXPECT_EQ(r.readFloat(), -1.5f);
}

TEST(FieldPathWriter, CodesAreTheParsersCodes) {
  const auto& mine = opCodes();
  const auto& theirs = dem::fieldPathCodes();
  for (size_t i = 0; i < mine.size(); ++i) {
    EXPECT_EQ(mine[i].bits, theirs[i].bits) << dem::kFieldPathOps[i].name;
    EXPECT_EQ(mine[i].length, theirs[i].length) << dem::kFieldPathOps[i].name;
  }
}

std::vector<Path> decodePaths(BitWriter& w, size_t limit) {
  dem::BitReader r = readerOf(w);
  dem::FieldPath fp;
  fp.v[0] = -1;
  std::vector<Path> out;
  for (;;) {
    dem::FieldPathOp op = dem::readFieldPathOp(r);
    if (op == dem::FieldPathOp::FieldPathEncodeFinish || out.size() > limit) break;
    if (!dem::applyFieldPathOp(op, fp, r)) break;
    out.emplace_back(fp.v.begin(), fp.v.begin() + fp.len);
  }
  return out;
}

// Every step between two paths must be one operation: pops to another
// branch, pushes from another branch, jumps back and forth.
TEST(FieldPathWriter, PathListsDecodeToThemselves) {
  const std::vector<std::vector<Path>> cases = {
      {{0}, {1}, {4, 0}, {4, 5}, {12}, {13}},
      {{3, 2}, {3, 5, 1}, {3, 5, 4}, {3, 6, 0}, {9}},
      {{5, 3, 1}, {6, 0, 2}, {6, 1}, {2}, {2, 0, 0, 0, 4}},
      {{40}, {41}, {47}, {300}},
  };
  for (const auto& paths : cases) {
    BitWriter w;
    writeFieldPaths(w, paths);
    EXPECT_EQ(decodePaths(w, paths.size()), paths);
  }
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    std::vector<Path> paths(rng() % 10 + 1);
    for (Path& p : paths) {
      p.resize(rng() % 5 + 1);
      for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<int32_t>(rng() % (i == 0 ? 300 : 40));
    }
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    if (round % 2) std::shuffle(paths.begin(), paths.end(), rng);
    BitWriter w;
    writeFieldPaths(w, paths);
    ASSERT_EQ(decodePaths(w, paths.size()), paths) << "round " << round;
  }
}

// The parameters of the real fields the writer uses, plus the flag cases
// whose pruning changes how many bits are on the wire.
TEST(QuantizedFloatWriter, ReadsBackAsTheParserDecodesIt) {
  struct Case {
    int bits;
    int32_t flags;
    float low, high;
  } cases[] = {{15, 1, 0, 1024}, {20, 4, -16384, 16384}, {10, 2, 0, 102.3f}, {8, 5, -4, 12}, {12, 2, 0, 64}};
  for (const Case& c : cases) {
    QuantizedFloat q(c.bits, c.flags, c.low, c.high);
    dem::QuantizedFloat d = dem::QuantizedFloat::make(c.bits, c.flags, c.low, c.high);
    for (float v : {0.0f, 1.5f, 100.25f, c.low, c.high, -300.0f, 511.9f}) {
      BitWriter w;
      q.write(w, v);
      size_t written = w.sizeBits();
      dem::BitReader r = readerOf(w);
      EXPECT_EQ(d.decode(r), q.roundTrip(v)) << c.bits << " bits, value " << v;
      EXPECT_EQ(r.position(), written) << c.bits << " bits, value " << v;
    }
  }
}

}  // namespace
}  // namespace demowriter
