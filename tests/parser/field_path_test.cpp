#include "parser/field_path.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "demo_builder.h"

namespace {

using Op = dem::FieldPathOp;

// The codes the game's encoder produces, first bit read first.
const char* const kCodes[40] = {
    "0", "1110", "110010", "11011111", "11010", "110110001101", "110110001100101", "11011010",
    "11000", "11011100", "11011001", "1111", "110110110", "1101100011001000", "11011000110010011",
    "11011000110010010", "11011000110011101", "11011000110011100", "11011000110011111",
    "11011000110011110", "11011000110011001", "11011000110011000", "11011000110011011",
    "11011000110011010", "1101100011000101", "1101100011000100", "110111011", "110110001100001",
    "1101100011000111", "110011", "110110000", "110111010", "11011110", "1101100011000110",
    "1101100011000001", "1101100011000000", "11011000111", "110110111", "1101100010", "10",
};

TEST(FieldPathCode, MatchesTheGamesHuffmanCode) {
  const auto& codes = dem::fieldPathCodes();
  for (size_t op = 0; op < 40; ++op) {
    std::string got;
    for (int i = 0; i < codes[op].length; ++i) got += ((codes[op].bits >> i) & 1) ? '1' : '0';
    EXPECT_EQ(got, kCodes[op]) << dem::kFieldPathOps[op].name;
  }
}

TEST(FieldPathCode, DecodesASequenceOfOps) {
  demtest::BitWriter w;
  const Op ops[] = {Op::PlusOne, Op::PushTwoLeftDeltaN, Op::PopAllButOnePlusOne, Op::PopOnePlusOne,
                    Op::PushThreePack5LeftDeltaOne, Op::FieldPathEncodeFinish};
  for (Op op : ops) demowriter::writeOp(w, op);
  dem::BitReader r(w.bytes().data(), w.bytes().size());
  for (Op op : ops) EXPECT_EQ(dem::readFieldPathOp(r), op) << dem::kFieldPathOps[static_cast<size_t>(op)].name;
  EXPECT_EQ(r.position(), w.sizeBits());
}

dem::FieldPath path(std::vector<int32_t> v) {
  dem::FieldPath fp;
  fp.len = static_cast<int>(v.size());
  for (size_t i = 0; i < v.size(); ++i) fp.v[i] = v[i];
  return fp;
}

struct OpCase {
  Op op;
  std::vector<int32_t> start;
  std::function<void(demtest::BitWriter&)> operands;
  std::vector<int32_t> want;
};

TEST(FieldPathOp, AppliesEachOperation) {
  using W = demtest::BitWriter;
  auto none = [](W&) {};
  const OpCase cases[] = {
      {Op::PlusOne, {-1}, none, {0}},
      {Op::PlusTwo, {3}, none, {5}},
      {Op::PlusThree, {3}, none, {6}},
      {Op::PlusFour, {3}, none, {7}},
      {Op::PlusN, {3}, [](W& w) { w.writeUBitVarFP(2); }, {10}},
      {Op::PushOneLeftDeltaZeroRightZero, {3}, none, {3, 0}},
      {Op::PushOneLeftDeltaZeroRightNonZero, {3}, [](W& w) { w.writeUBitVarFP(9); }, {3, 9}},
      {Op::PushOneLeftDeltaOneRightZero, {3}, none, {4, 0}},
      {Op::PushOneLeftDeltaOneRightNonZero, {3}, [](W& w) { w.writeUBitVarFP(9); }, {4, 9}},
      {Op::PushOneLeftDeltaNRightZero, {3}, [](W& w) { w.writeUBitVarFP(5); }, {8, 0}},
      {Op::PushOneLeftDeltaNRightNonZero, {3}, [](W& w) { w.writeUBitVarFP(1); w.writeUBitVarFP(1); }, {6, 2}},
      {Op::PushOneLeftDeltaNRightNonZeroPack6Bits, {3}, [](W& w) { w.write(1, 3); w.write(2, 3); }, {6, 3}},
      {Op::PushOneLeftDeltaNRightNonZeroPack8Bits, {3}, [](W& w) { w.write(1, 4); w.write(2, 4); }, {6, 3}},
      {Op::PushTwoLeftDeltaZero, {3}, [](W& w) { w.writeUBitVarFP(1); w.writeUBitVarFP(2); }, {3, 1, 2}},
      {Op::PushTwoPack5LeftDeltaZero, {3}, [](W& w) { w.write(1, 5); w.write(2, 5); }, {3, 1, 2}},
      {Op::PushThreeLeftDeltaZero, {3}, [](W& w) { w.writeUBitVarFP(1); w.writeUBitVarFP(2); w.writeUBitVarFP(3); }, {3, 1, 2, 3}},
      {Op::PushThreePack5LeftDeltaZero, {3}, [](W& w) { w.write(1, 5); w.write(2, 5); w.write(3, 5); }, {3, 1, 2, 3}},
      {Op::PushTwoLeftDeltaOne, {3}, [](W& w) { w.writeUBitVarFP(1); w.writeUBitVarFP(2); }, {4, 1, 2}},
      {Op::PushTwoPack5LeftDeltaOne, {3}, [](W& w) { w.write(1, 5); w.write(2, 5); }, {4, 1, 2}},
      {Op::PushThreeLeftDeltaOne, {3}, [](W& w) { w.writeUBitVarFP(1); w.writeUBitVarFP(2); w.writeUBitVarFP(3); }, {4, 1, 2, 3}},
      {Op::PushThreePack5LeftDeltaOne, {3}, [](W& w) { w.write(1, 5); w.write(2, 5); w.write(3, 5); }, {4, 1, 2, 3}},
      {Op::PushTwoLeftDeltaN, {3}, [](W& w) { w.writeUBitVar(4); w.writeUBitVarFP(1); w.writeUBitVarFP(2); }, {9, 1, 2}},
      {Op::PushTwoPack5LeftDeltaN, {3}, [](W& w) { w.writeUBitVar(4); w.write(1, 5); w.write(2, 5); }, {9, 1, 2}},
      {Op::PushThreeLeftDeltaN, {3}, [](W& w) { w.writeUBitVar(0); w.writeUBitVarFP(1); w.writeUBitVarFP(2); w.writeUBitVarFP(3); }, {5, 1, 2, 3}},
      {Op::PushThreePack5LeftDeltaN, {3}, [](W& w) { w.writeUBitVar(0); w.write(1, 5); w.write(2, 5); w.write(3, 5); }, {5, 1, 2, 3}},
      {Op::PushN, {3}, [](W& w) { w.writeUBitVar(2); w.writeUBitVar(1); w.writeUBitVarFP(7); w.writeUBitVarFP(8); }, {4, 7, 8}},
      {Op::PushNAndNonTopological, {3, 4}, [](W& w) { w.writeBit(true); w.writeVarInt32(-2); w.writeBit(false); w.writeUBitVar(1); w.writeUBitVarFP(6); }, {2, 4, 6}},
      {Op::PopOnePlusOne, {3, 4}, none, {4}},
      {Op::PopOnePlusN, {3, 4}, [](W& w) { w.writeUBitVarFP(2); }, {6}},
      {Op::PopAllButOnePlusOne, {3, 4, 5}, none, {4}},
      {Op::PopAllButOnePlusN, {3, 4, 5}, [](W& w) { w.writeUBitVarFP(2); }, {6}},
      {Op::PopAllButOnePlusNPack3Bits, {3, 4, 5}, [](W& w) { w.write(2, 3); }, {6}},
      {Op::PopAllButOnePlusNPack6Bits, {3, 4, 5}, [](W& w) { w.write(40, 6); }, {44}},
      {Op::PopNPlusOne, {3, 4, 5}, [](W& w) { w.writeUBitVarFP(2); }, {4}},
      {Op::PopNPlusN, {3, 4, 5}, [](W& w) { w.writeUBitVarFP(1); w.writeVarInt32(-3); }, {3, 1}},
      {Op::PopNAndNonTopographical, {3, 4, 5}, [](W& w) { w.writeUBitVarFP(1); w.writeBit(true); w.writeVarInt32(2); w.writeBit(true); w.writeVarInt32(-1); }, {5, 3}},
      {Op::NonTopoComplex, {3, 4}, [](W& w) { w.writeBit(false); w.writeBit(true); w.writeVarInt32(5); }, {3, 9}},
      {Op::NonTopoPenultimatePlusOne, {3, 4}, none, {4, 4}},
      {Op::NonTopoComplexPack4Bits, {3, 4}, [](W& w) { w.writeBit(true); w.write(9, 4); w.writeBit(true); w.write(0, 4); }, {5, -3}},
      {Op::FieldPathEncodeFinish, {3}, none, {3}},
  };
  ASSERT_EQ(std::size(cases), 40u);
  for (const auto& c : cases) {
    W w;
    c.operands(w);
    dem::BitReader r(w.bytes().data(), w.bytes().size());
    dem::FieldPath fp = path(c.start);
    ASSERT_TRUE(dem::applyFieldPathOp(c.op, fp, r)) << dem::kFieldPathOps[static_cast<size_t>(c.op)].name;
    EXPECT_TRUE(fp == path(c.want)) << dem::kFieldPathOps[static_cast<size_t>(c.op)].name;
    EXPECT_EQ(r.position(), w.sizeBits()) << dem::kFieldPathOps[static_cast<size_t>(c.op)].name;
  }
}

TEST(FieldPathOp, RejectsPathsDeeperThanSevenOrPopsPastTheRoot) {
  demtest::BitWriter w;
  w.writeUBitVarFP(1);
  w.writeUBitVarFP(1);
  w.writeUBitVarFP(1);
  dem::BitReader r(w.bytes().data(), w.bytes().size());
  dem::FieldPath deep = path({1, 2, 3, 4, 5});
  EXPECT_FALSE(dem::applyFieldPathOp(Op::PushThreeLeftDeltaZero, deep, r));

  demtest::BitWriter p;
  p.writeUBitVarFP(3);
  dem::BitReader pr(p.bytes().data(), p.bytes().size());
  dem::FieldPath shallow = path({1, 2});
  EXPECT_FALSE(dem::applyFieldPathOp(Op::PopNPlusOne, shallow, pr));
}

}  // namespace
