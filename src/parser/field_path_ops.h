// The 40 field-path operations of the entity stream, in wire order, with the
// weights the Huffman code is built from. The parser and the demo writer both
// build their code from this one table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace dem {

enum class FieldPathOp : uint8_t {
  PlusOne, PlusTwo, PlusThree, PlusFour, PlusN,
  PushOneLeftDeltaZeroRightZero, PushOneLeftDeltaZeroRightNonZero,
  PushOneLeftDeltaOneRightZero, PushOneLeftDeltaOneRightNonZero,
  PushOneLeftDeltaNRightZero, PushOneLeftDeltaNRightNonZero,
  PushOneLeftDeltaNRightNonZeroPack6Bits, PushOneLeftDeltaNRightNonZeroPack8Bits,
  PushTwoLeftDeltaZero, PushTwoPack5LeftDeltaZero,
  PushThreeLeftDeltaZero, PushThreePack5LeftDeltaZero,
  PushTwoLeftDeltaOne, PushTwoPack5LeftDeltaOne,
  PushThreeLeftDeltaOne, PushThreePack5LeftDeltaOne,
  PushTwoLeftDeltaN, PushTwoPack5LeftDeltaN,
  PushThreeLeftDeltaN, PushThreePack5LeftDeltaN,
  PushN, PushNAndNonTopological,
  PopOnePlusOne, PopOnePlusN,
  PopAllButOnePlusOne, PopAllButOnePlusN,
  PopAllButOnePlusNPack3Bits, PopAllButOnePlusNPack6Bits,
  PopNPlusOne, PopNPlusN, PopNAndNonTopographical,
  NonTopoComplex, NonTopoPenultimatePlusOne, NonTopoComplexPack4Bits,
  FieldPathEncodeFinish,
};

struct FieldPathOpInfo {
  FieldPathOp op;
  std::string_view name;
  uint32_t weight;  // 0 is treated as 1 when the code is built
};

inline constexpr std::array<FieldPathOpInfo, 40> kFieldPathOps = {{
    {FieldPathOp::PlusOne, "PlusOne", 36271},
    {FieldPathOp::PlusTwo, "PlusTwo", 10334},
    {FieldPathOp::PlusThree, "PlusThree", 1375},
    {FieldPathOp::PlusFour, "PlusFour", 646},
    {FieldPathOp::PlusN, "PlusN", 4128},
    {FieldPathOp::PushOneLeftDeltaZeroRightZero, "PushOneLeftDeltaZeroRightZero", 35},
    {FieldPathOp::PushOneLeftDeltaZeroRightNonZero, "PushOneLeftDeltaZeroRightNonZero", 3},
    {FieldPathOp::PushOneLeftDeltaOneRightZero, "PushOneLeftDeltaOneRightZero", 521},
    {FieldPathOp::PushOneLeftDeltaOneRightNonZero, "PushOneLeftDeltaOneRightNonZero", 2942},
    {FieldPathOp::PushOneLeftDeltaNRightZero, "PushOneLeftDeltaNRightZero", 560},
    {FieldPathOp::PushOneLeftDeltaNRightNonZero, "PushOneLeftDeltaNRightNonZero", 471},
    {FieldPathOp::PushOneLeftDeltaNRightNonZeroPack6Bits, "PushOneLeftDeltaNRightNonZeroPack6Bits", 10530},
    {FieldPathOp::PushOneLeftDeltaNRightNonZeroPack8Bits, "PushOneLeftDeltaNRightNonZeroPack8Bits", 251},
    {FieldPathOp::PushTwoLeftDeltaZero, "PushTwoLeftDeltaZero", 0},
    {FieldPathOp::PushTwoPack5LeftDeltaZero, "PushTwoPack5LeftDeltaZero", 0},
    {FieldPathOp::PushThreeLeftDeltaZero, "PushThreeLeftDeltaZero", 0},
    {FieldPathOp::PushThreePack5LeftDeltaZero, "PushThreePack5LeftDeltaZero", 0},
    {FieldPathOp::PushTwoLeftDeltaOne, "PushTwoLeftDeltaOne", 0},
    {FieldPathOp::PushTwoPack5LeftDeltaOne, "PushTwoPack5LeftDeltaOne", 0},
    {FieldPathOp::PushThreeLeftDeltaOne, "PushThreeLeftDeltaOne", 0},
    {FieldPathOp::PushThreePack5LeftDeltaOne, "PushThreePack5LeftDeltaOne", 0},
    {FieldPathOp::PushTwoLeftDeltaN, "PushTwoLeftDeltaN", 0},
    {FieldPathOp::PushTwoPack5LeftDeltaN, "PushTwoPack5LeftDeltaN", 0},
    {FieldPathOp::PushThreeLeftDeltaN, "PushThreeLeftDeltaN", 0},
    {FieldPathOp::PushThreePack5LeftDeltaN, "PushThreePack5LeftDeltaN", 0},
    {FieldPathOp::PushN, "PushN", 0},
    {FieldPathOp::PushNAndNonTopological, "PushNAndNonTopological", 310},
    {FieldPathOp::PopOnePlusOne, "PopOnePlusOne", 2},
    {FieldPathOp::PopOnePlusN, "PopOnePlusN", 0},
    {FieldPathOp::PopAllButOnePlusOne, "PopAllButOnePlusOne", 1837},
    {FieldPathOp::PopAllButOnePlusN, "PopAllButOnePlusN", 149},
    {FieldPathOp::PopAllButOnePlusNPack3Bits, "PopAllButOnePlusNPack3Bits", 300},
    {FieldPathOp::PopAllButOnePlusNPack6Bits, "PopAllButOnePlusNPack6Bits", 634},
    {FieldPathOp::PopNPlusOne, "PopNPlusOne", 0},
    {FieldPathOp::PopNPlusN, "PopNPlusN", 0},
    {FieldPathOp::PopNAndNonTopographical, "PopNAndNonTopographical", 1},
    {FieldPathOp::NonTopoComplex, "NonTopoComplex", 76},
    {FieldPathOp::NonTopoPenultimatePlusOne, "NonTopoPenultimatePlusOne", 271},
    {FieldPathOp::NonTopoComplexPack4Bits, "NonTopoComplexPack4Bits", 99},
    {FieldPathOp::FieldPathEncodeFinish, "FieldPathEncodeFinish", 25474},
}};

}  // namespace dem
