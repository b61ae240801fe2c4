#include "dem/field_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "dem/send_tables.h"

namespace {

TEST(FieldDecoder, CoordNormalAndAngle) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int kind;  // 0 coord, 1 normal, 2 angle(8)
    float want;
  };
  const Case cases[] = {
      {"coord zero", {0x00}, 0, 0.0f},
      // hasInt, no frac, positive, int 4 (read 3, +1)
      {"coord integer", {0x01 | (3 << 3), 0x00}, 0, 4.0f},
      // no int, frac, negative, frac 16/32
      {"coord fraction negative", {0x02 | 0x04 | (16 << 3), 0x00}, 0, -0.5f},
      // int 1 (read 0) and frac 8: bits int=1 frac=1 neg=0, 14 zero bits, then 5 bits of 8
      {"coord both", {0x03, 0x00, 0x10, 0x00}, 0, 1.25f},
      // negative normal of full length 2047
      {"normal", {0xFF, 0x0F}, 1, -1.0f},
      {"angle 8 bits", {64}, 2, 90.0f},
  };
  for (const auto& c : cases) {
    dem::BitReader r(c.bytes.data(), c.bytes.size());
    float got = c.kind == 0 ? dem::readCoord(r) : c.kind == 1 ? dem::readNormal(r) : dem::readAngle(r, 8);
    EXPECT_FLOAT_EQ(got, c.want) << c.name;
  }
}

TEST(FieldDecoder, ThreeBitNormalDerivesZ) {
  // x present = +0 (len 0), y absent, z negative: z = -sqrt(1 - 0) = -1
  const uint8_t bytes[] = {0x01, 0x40, 0x00};
  dem::BitReader r(bytes, sizeof bytes);
  float v[3];
  dem::read3BitNormal(r, v);
  EXPECT_FLOAT_EQ(v[0], 0.0f);
  EXPECT_FLOAT_EQ(v[1], 0.0f);
  EXPECT_FLOAT_EQ(v[2], -1.0f);
}

TEST(QuantizedFloat, SetUpPrunesFlagsLikeTheEncoder) {
  using Q = dem::QuantizedFloat;
  struct Case {
    const char* name;
    int bits;
    int32_t flags;
    float low, high;
    int wantBits;
    uint32_t wantFlags;
  };
  const Case cases[] = {
      {"round down removed (cell offsets)", 15, 1, 0.0f, 1024.0f, 15, 0},
      {"round up kept", 10, 2, 0.0f, 102.3f, 10, Q::kRoundUp},
      {"encode zero kept", 20, 4, -16384.0f, 16384.0f, 20, Q::kEncodeZero},
      {"encode zero at low becomes round down, then removed", 19, 4, 0.0f, 16384.0f, 19, 0},
      {"negative flags keep only known bits", 8, -8, 0.0f, 1.0f, 8, Q::kEncodeIntegers},
      {"integers widen the bit count", 2, 8, 0.0f, 100.0f, 8, Q::kEncodeIntegers},
  };
  for (const auto& c : cases) {
    Q q = Q::make(c.bits, c.flags, c.low, c.high);
    EXPECT_EQ(q.bits, c.wantBits) << c.name;
    EXPECT_EQ(q.flags, c.wantFlags) << c.name;
  }
}

TEST(QuantizedFloat, DecodesShortcutsAndGridValues) {
  using Q = dem::QuantizedFloat;
  {
    Q q = Q::make(15, 1, 0.0f, 1024.0f);
    const uint8_t raw[] = {0x00, 0x40};  // 16384 of 32767 steps over [0, 1024 - 1024/32768]
    dem::BitReader r(raw, 2);
    EXPECT_NEAR(q.decode(r), 512.0f, 1e-3f);
  }
  {
    Q q = Q::make(10, 2, 0.0f, 102.3f);
    const uint8_t raw[] = {0x01, 0x00};  // round-up bit set
    dem::BitReader r(raw, 2);
    EXPECT_FLOAT_EQ(q.decode(r), 102.3f);
    EXPECT_EQ(r.position(), 1u);
  }
  {
    Q q = Q::make(20, 4, -16384.0f, 16384.0f);
    const uint8_t raw[] = {0x01, 0x00, 0x00};  // zero bit set
    dem::BitReader r(raw, 3);
    EXPECT_FLOAT_EQ(q.decode(r), 0.0f);
  }
}

TEST(FieldDecoder, SelectionFollowsTypeEncoderAndName) {
  struct Case {
    const char* name;
    dem::FieldTraits traits;
    dem::DecoderKind kind;
    dem::FloatEncoding floatEncoding;
  };
  using K = dem::DecoderKind;
  using F = dem::FloatEncoding;
  const Case cases[] = {
      {"simulation time is ticks", {"m_flSimulationTime", "float32"}, K::Floats, F::SimTime},
      {"coord float", {"m_x", "float32", "coord"}, K::Floats, F::Coord},
      {"float without bits", {"m_f", "float32"}, K::Floats, F::NoScale},
      {"quantized float", {"m_f", "float32", "", 10, true, 0.0f, 1.0f, 0}, K::Floats, F::Quantized},
      {"steam id fixed64", {"m_steamID", "uint64", "fixed64"}, K::Fixed64, F::NoScale},
      {"uint64 varint", {"m_u", "uint64"}, K::VarUint64, F::NoScale},
      {"normal vector", {"m_v", "Vector", "normal"}, K::Normal3, F::NoScale},
      {"precise angles", {"m_a", "QAngle", "qangle_precise"}, K::QAnglePrecise, F::NoScale},
      {"angles with bits", {"m_a", "QAngle", "", 13, true}, K::QAngleBits, F::NoScale},
      {"angles as coords", {"m_a", "QAngle"}, K::QAngleCoord, F::NoScale},
      {"ammo", {"m_iClip1", "int32"}, K::Ammo, F::NoScale},
      {"signed", {"m_i", "int32"}, K::VarInt32, F::NoScale},
      {"handle", {"m_h", "CHandle"}, K::VarUint32, F::NoScale},
      {"char array is a string", {"m_s", "char"}, K::String, F::NoScale},
      {"game time", {"m_t", "GameTime_t"}, K::Floats, F::NoScale},
      {"unknown enum", {"m_e", "PlayerConnectedState"}, K::VarUint32, F::NoScale},
  };
  for (const auto& c : cases) {
    auto d = dem::selectDecoder(c.traits);
    EXPECT_EQ(d.kind, c.kind) << c.name;
    if (c.kind == K::Floats) {
      EXPECT_EQ(d.floatEncoding, c.floatEncoding) << c.name;
    }
  }
}

TEST(FieldType, ParsesGenericsPointersAndArrays) {
  struct Case {
    const char* text;
    const char* base;
    const char* generic;
    bool pointer;
    int count;
  };
  const Case cases[] = {
      {"uint8", "uint8", "", false, 0},
      {"char[129]", "char", "", false, 129},
      {"CCSGameRules*", "CCSGameRules", "", true, 0},
      {"CHandle< CCSPlayerPawn >", "CHandle", "CCSPlayerPawn", false, 0},
      {"CNetworkUtlVectorBase< CHandle< CBasePlayerPawn > >", "CNetworkUtlVectorBase", "CHandle< CBasePlayerPawn >", false, 0},
      {"GameTime_t[32]", "GameTime_t", "", false, 32},
      {"CEconItem[MAX_ITEM_STOCKS]", "CEconItem", "", false, 8},
  };
  for (const auto& c : cases) {
    auto t = dem::parseFieldType(c.text);
    EXPECT_EQ(t.base, c.base) << c.text;
    EXPECT_EQ(t.generic, c.generic) << c.text;
    EXPECT_EQ(t.pointer, c.pointer) << c.text;
    EXPECT_EQ(t.count, c.count) << c.text;
  }
}

}  // namespace
