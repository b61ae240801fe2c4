#include "parser/field_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "parser/send_tables.h"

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

namespace {

// Skipping a value must leave the reader exactly where decoding it would,
// or every later value of the record is read from the wrong bits.
TEST(FieldDecoder, SkippingAdvancesLikeDecoding) {
  auto traits = [](std::string_view base, std::string_view encoder = "", int32_t bits = 0, int32_t flags = 0) {
    dem::FieldTraits t;
    t.name = "m_value";
    t.baseType = base;
    t.encoder = encoder;
    t.bitCount = bits;
    t.hasBitCount = bits != 0;
    t.low = -10.0f;
    t.high = 10.0f;
    t.flags = flags;
    return t;
  };
  dem::FieldTraits clip = traits("int32");
  clip.name = "m_iClip1";
  const dem::FieldTraits cases[] = {
      traits("bool"), traits("int32"), traits("uint32"), clip, traits("uint64"), traits("uint64", "fixed64"),
      traits("float32"), traits("float32", "coord"), traits("float32", "simtime"), traits("float32", "runetime"),
      traits("float32", "", 10, 0), traits("float32", "", 10, 1), traits("float32", "", 12, 2 | 4),
      traits("Vector", "normal"), traits("Vector", "coord"), traits("QAngle", "qangle_precise"),
      traits("QAngle", "", 8), traits("QAngle"), traits("char"), traits("CUtlBinaryBlock"),
  };
  // Varied bit patterns, plus all-zero and all-one bytes (every shortcut
  // bit set or clear), and short buffers that end inside a value.
  std::vector<std::vector<uint8_t>> buffers(6, std::vector<uint8_t>(24));
  uint32_t seed = 12345;
  for (size_t b = 0; b < 4; ++b)
    for (auto& byte : buffers[b]) byte = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  std::fill(buffers[4].begin(), buffers[4].end(), 0x00);
  std::fill(buffers[5].begin(), buffers[5].end(), 0xFF);
  buffers.push_back({0xFF, 0xFF});
  buffers.push_back({0xA7});
  for (const auto& t : cases) {
    dem::FieldDecoder d = dem::selectDecoder(t);
    for (size_t b = 0; b < buffers.size(); ++b) {
      for (int start = 0; start < 8; ++start) {
        dem::BitReader decoded(buffers[b].data(), buffers[b].size());
        dem::BitReader skipped = decoded;
        decoded.skip(static_cast<size_t>(start));
        skipped.skip(static_cast<size_t>(start));
        dem::decodeValue(d, decoded, nullptr);
        dem::skipValue(d, skipped);
        EXPECT_EQ(skipped.position(), decoded.position()) << t.baseType << " " << t.encoder << " buffer " << b << " at " << start;
        EXPECT_EQ(skipped.overflowed(), decoded.overflowed()) << t.baseType << " " << t.encoder << " buffer " << b;
      }
    }
  }
}

}  // namespace
