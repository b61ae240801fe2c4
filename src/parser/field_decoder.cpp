/*
 * Decides, for each networked field, how its value is laid out in the bit stream, and reads or
 * skips one value of that layout. selectDecoder builds a FieldDecoder from the field's base type,
 * name and encoder string. planSkip then marks whether the value can be passed over as a fixed bit
 * count, a varint, a coord or a flagged quantized float, and marks every other layout Other.
 * decodeOtherValue returns the number for integer kinds and fills the optional text buffer for
 * strings. Float, vector and angle values are read only to advance the reader and yield 0.
 * skipOtherValue advances without building floats and falls back to decodeOtherValue where it has
 * no cheaper route.
 */
#include "parser/field_decoder.h"

#include <bit>
#include <cmath>

namespace dem {
namespace {

// Base types read with readVarInt32. Any base type not named in these lists or in chooseDecoder is
// read as an unsigned 32-bit varint.
constexpr std::string_view kSignedTypes[] = {
    "int8", "int16", "int32", "HSequence", "CEntityIndex", "NPC_STATE", "StanceType_t",
    "RagdollBlendDirection", "BeamType_t", "EntityDisolveType_t", "PrecipitationType_t",
    "AmmoIndex_t", "TakeDamageFlags_t",
};

// Base types carried as bytes up to a terminating zero byte.
constexpr std::string_view kStringTypes[] = {"char", "CUtlString", "CUtlSymbolLarge", "CGlobalSymbol"};

// Component types take the Bool decoder, so each is a single bit.
constexpr std::string_view kComponentTypes[] = {
    "CBodyComponent", "CPhysicsComponent", "CLightComponent", "CRenderComponent",
};

template <size_t N>
bool oneOf(std::string_view s, const std::string_view (&list)[N]) {
  for (auto item : list)
    if (item == s) return true;
  return false;
}

// The encoder string wins over the bit count. Without one, a missing bit count, a count of 0 or
// one of 32 or more means raw 32-bit floats, and 1 to 31 bits means a quantized float built from
// the range and flags. count is how many such floats the value holds, e.g. 3 for Vector.
FieldDecoder floatDecoder(const FieldTraits& traits, uint8_t count) {
  FieldDecoder d;
  d.kind = DecoderKind::Floats;
  d.count = count;
  if (traits.encoder == "coord") {
    d.floatEncoding = FloatEncoding::Coord;
  } else if (traits.encoder == "simtime") {
    d.floatEncoding = FloatEncoding::SimTime;
  } else if (traits.encoder == "runetime") {
    d.floatEncoding = FloatEncoding::RuneTime;
  } else if (!traits.hasBitCount || traits.bitCount <= 0 || traits.bitCount >= 32) {
    d.floatEncoding = FloatEncoding::NoScale;
  } else {
    d.floatEncoding = FloatEncoding::Quantized;
    d.quantized = QuantizedFloat::make(traits.bitCount, traits.flags, traits.low, traits.high);
  }
  return d;
}

FieldDecoder kindOnly(DecoderKind kind) {
  FieldDecoder d;
  d.kind = kind;
  return d;
}

float readFloatBy(const FieldDecoder& d, BitReader& r) {
  switch (d.floatEncoding) {
    case FloatEncoding::Coord: return readCoord(r);
    // Simulation times travel as a varint tick count: 128 decodes to 2.0.
    case FloatEncoding::SimTime: return static_cast<float>(r.readVarUint32()) * (1.0f / 64.0f);
    case FloatEncoding::RuneTime: return static_cast<float>(r.read(4));
    case FloatEncoding::Quantized: return d.quantized.decode(r);
    case FloatEncoding::NoScale: break;
  }
  return r.readFloat();
}

// Mirrors readFloatBy bit for bit without building the float; the two must change together, or
// every later field is read out of step.
void skipFloatBy(const FieldDecoder& d, BitReader& r) {
  switch (d.floatEncoding) {
    case FloatEncoding::Coord: {
      bool hasInt = r.readBit();
      bool hasFrac = r.readBit();
      // Same layout as readCoord: a sign bit, 14 integer bits and 5 fraction bits, each part
      // present only when its flag is set. With both flags set, 20 bits are skipped; with neither,
      // none.
      if (hasInt || hasFrac) r.skip(1u + (hasInt ? 14u : 0u) + (hasFrac ? 5u : 0u));
      return;
    }
    case FloatEncoding::SimTime: r.skipVarUint32(); return;
    case FloatEncoding::RuneTime: r.skip(4); return;
    case FloatEncoding::Quantized: d.quantized.skip(r); return;
    case FloatEncoding::NoScale: r.skip(32); return;
  }
}

void skipString(BitReader& r) {
  // Strings end at a zero byte; the overflow flag stops a missing one.
  while (!r.overflowed() && r.read(8) != 0) {
  }
}

}  // namespace

// Example: flags 1 and 1, sign 0, integer field 9 and fraction 16 decode to (9+1) + 16/32 = 10.5.
// The integer is stored minus one, so a present integer part is at least 1.
float readCoord(BitReader& r) {
  bool hasInt = r.readBit();
  bool hasFrac = r.readBit();
  if (!hasInt && !hasFrac) return 0.0f;
  bool negative = r.readBit();
  float i = hasInt ? static_cast<float>(r.read(14) + 1) : 0.0f;
  float f = hasFrac ? static_cast<float>(r.read(5)) : 0.0f;
  float v = i + f * (1.0f / 32.0f);
  return negative ? -v : v;
}

float readNormal(BitReader& r) {
  bool negative = r.readBit();
  // 11 bits scaled onto 0 to 1: a raw 2047 gives 1.0.
  float v = static_cast<float>(r.read(11)) * (1.0f / 2047.0f);
  return negative ? -v : v;
}

float readAngle(BitReader& r, int bits) {
  // Maps the raw value onto 0 up to but not including 360: with 8 bits, a raw 64 gives 90 degrees.
  return static_cast<float>(r.read(bits)) * 360.0f / static_cast<float>(1u << bits);
}

// X and Y are optional normals, and only Z's sign is sent. Z is rebuilt as what is left of a unit
// length, and it is 0 when X and Y already reach that length.
void read3BitNormal(BitReader& r, float out[3]) {
  bool hasX = r.readBit();
  bool hasY = r.readBit();
  out[0] = hasX ? readNormal(r) : 0.0f;
  out[1] = hasY ? readNormal(r) : 0.0f;
  bool negZ = r.readBit();
  float s = out[0] * out[0] + out[1] * out[1];
  out[2] = s < 1.0f ? std::sqrt(1.0f - s) : 0.0f;
  if (negZ) out[2] = -out[2];
}

namespace {

// The decoder of a field, before its skip is planned.
FieldDecoder chooseDecoder(const FieldTraits& traits) {
  FieldTraits s = traits;
  // Declared as plain floats, but the game sends them as tick counts.
  if (s.name == "m_flSimulationTime" || s.name == "m_flAnimTime") s.encoder = "simtime";
  std::string_view base = s.baseType;

  if (base == "float32") return floatDecoder(s, 1);
  if (base == "CNetworkedQuantizedFloat") {
    FieldTraits q = s;
    // Clearing the encoder keeps a quantized float out of the coord, simtime and runetime
    // branches, so only its bit count decides.
    q.encoder = "";
    return floatDecoder(q, 1);
  }
  if (base == "uint64" || base == "CStrongHandle")
    return kindOnly(s.encoder == "fixed64" ? DecoderKind::Fixed64 : DecoderKind::VarUint64);
  if (base == "Vector" || base == "VectorWS") {
    // With the normal encoder, a vector takes read3BitNormal's layout instead of three floats.
    if (s.encoder == "normal") return kindOnly(DecoderKind::Normal3);
    return floatDecoder(s, 3);
  }
  if (base == "Vector2D") return floatDecoder(s, 2);
  if (base == "Vector4D" || base == "Quaternion") return floatDecoder(s, 4);
  if (base == "CTransform") return floatDecoder(s, 6);
  if (base == "QAngle") {
    FieldDecoder d;
    // Precise angles flag each component and send 20 bits for it, and pitch-yaw sends two
    // components. A bit count gives three fixed-width components, and without one each component
    // is a flagged coord. Bit counts outside 1 to 32 become 32.
    if (s.encoder == "qangle_precise") {
      d.kind = DecoderKind::QAnglePrecise;
    } else if (s.encoder == "qangle_pitch_yaw") {
      d.kind = DecoderKind::QAnglePitchYaw;
      d.angleBits = static_cast<uint8_t>(s.bitCount > 0 && s.bitCount <= 32 ? s.bitCount : 32);
    } else if (s.hasBitCount && s.bitCount != 0) {
      d.kind = DecoderKind::QAngleBits;
      d.angleBits = static_cast<uint8_t>(s.bitCount > 0 && s.bitCount <= 32 ? s.bitCount : 32);
    } else {
      d.kind = DecoderKind::QAngleCoord;
    }
    return d;
  }
  // Matched by field name before the type checks, so m_iClip1 reads as Ammo whatever its base
  // type.
  if (s.name == "m_iClip1") return kindOnly(DecoderKind::Ammo);
  if (base == "bool") return kindOnly(DecoderKind::Bool);
  if (oneOf(base, kSignedTypes)) return kindOnly(DecoderKind::VarInt32);
  if (base == "ResourceId_t") return kindOnly(DecoderKind::VarUint64);
  if (oneOf(base, kStringTypes)) return kindOnly(DecoderKind::String);
  // Game times are raw 32-bit floats, whatever their encoder or bit count.
  if (base == "GameTime_t") {
    FieldDecoder d = kindOnly(DecoderKind::Floats);
    d.floatEncoding = FloatEncoding::NoScale;
    return d;
  }
  if (base == "CUtlBinaryBlock") return kindOnly(DecoderKind::BinaryBlock);
  if (oneOf(base, kComponentTypes)) return kindOnly(DecoderKind::Bool);
  // Every other type (handles, enums, uint8..uint32, ...) is an unsigned varint.
  return kindOnly(DecoderKind::VarUint32);
}

}  // namespace

FieldDecoder selectDecoder(const FieldTraits& traits) {
  FieldDecoder d = chooseDecoder(traits);
  planSkip(d);
  return d;
}

// Bits means a fixed width held in skipBits. Varint and Coord name single-value layouts. Flagged
// marks a one-flag quantized float whose value width is in skipBits. Other leaves the skip to
// skipOtherValue.
void planSkip(FieldDecoder& d) {
  auto fixed = [&](unsigned bits) {
    d.skip = SkipKind::Bits;
    d.skipBits = static_cast<uint16_t>(bits);
  };
  // Defaults come first, so kinds without a planned layout (strings, blocks, polymorphic, precise
  // and coord angles) keep Other.
  d.skip = SkipKind::Other;
  d.skipBits = 0;
  switch (d.kind) {
    case DecoderKind::Bool: fixed(1); return;
    case DecoderKind::VarInt32:
    case DecoderKind::VarUint32:
    case DecoderKind::Ammo: d.skip = SkipKind::Varint; return;
    case DecoderKind::Fixed64: fixed(64); return;
    // e.g. 16-bit angles take 48 fixed bits; pitch-yaw with 16 bits takes 32.
    case DecoderKind::QAngleBits: fixed(3u * d.angleBits); return;
    case DecoderKind::QAnglePitchYaw: fixed(2u * d.angleBits); return;
    case DecoderKind::Floats: break;
    default: return;
  }
  switch (d.floatEncoding) {
    case FloatEncoding::NoScale: fixed(32u * d.count); return;
    case FloatEncoding::RuneTime: fixed(4u * d.count); return;
    case FloatEncoding::SimTime:
      // Simtime and coord values holding several floats stay Other, since each float's length
      // varies.
      if (d.count == 1) d.skip = SkipKind::Varint;
      return;
    case FloatEncoding::Coord:
      if (d.count == 1) d.skip = SkipKind::Coord;
      return;
    case FloatEncoding::Quantized: {
      // With no shortcut flag, every float takes exactly its bit width: 3 floats of 10 bits skip
      // 30. A single float with exactly one flag is marked Flagged; more flags or more floats stay
      // Other.
      uint32_t shortcuts = d.quantized.flags & (QuantizedFloat::kRoundDown | QuantizedFloat::kRoundUp |
                                                QuantizedFloat::kEncodeZero);
      auto bits = static_cast<unsigned>(d.quantized.bits);
      if (shortcuts == 0) {
        fixed(bits * d.count);
      } else if (d.count == 1 && std::has_single_bit(shortcuts)) {
        d.skip = SkipKind::Flagged;
        d.skipBits = static_cast<uint16_t>(bits);
      }
      return;
    }
  }
}

// Integer kinds return their value. Float, vector and angle kinds are consumed and return 0. A
// string also returns 0: it goes into text when text is given and is skipped otherwise.
int64_t decodeOtherValue(const FieldDecoder& d, BitReader& r, std::string* text) {
  switch (d.kind) {
    case DecoderKind::Bool: return r.readBit() ? 1 : 0;
    case DecoderKind::VarInt32: return r.readVarInt32();
    case DecoderKind::VarUint32: return r.readVarUint32();
    case DecoderKind::VarUint64: return static_cast<int64_t>(r.readVarUint64());
    case DecoderKind::Fixed64: return static_cast<int64_t>(r.readU64());
    // Clip ammo is sent plus one, so a raw 0 decodes to -1.
    case DecoderKind::Ammo: return static_cast<int64_t>(r.readVarUint32()) - 1;
    case DecoderKind::Floats:
      for (int i = 0; i < d.count; ++i) readFloatBy(d, r);
      return 0;
    case DecoderKind::Normal3: {
      float v[3];
      read3BitNormal(r, v);
      return 0;
    }
    case DecoderKind::QAnglePrecise: {
      // Braced initialisers are evaluated in order, so all three flags are read before any 20-bit
      // component.
      bool has[3] = {r.readBit(), r.readBit(), r.readBit()};
      for (bool h : has)
        if (h) r.skip(20);
      return 0;
    }
    case DecoderKind::QAngleBits:
      r.skip(3u * d.angleBits);
      return 0;
    case DecoderKind::QAnglePitchYaw:
      r.skip(2u * d.angleBits);
      return 0;
    case DecoderKind::QAngleCoord: {
      bool has[3] = {r.readBit(), r.readBit(), r.readBit()};
      for (bool h : has)
        if (h) readCoord(r);
      return 0;
    }
    case DecoderKind::String:
      if (text == nullptr) {
        skipString(r);
      } else {
        text->clear();
        // Stops at the zero byte or once the reader overflows; text keeps whatever was read before
        // that point.
        while (!r.overflowed()) {
          auto c = static_cast<char>(r.read(8));
          if (c == '\0') break;
          text->push_back(c);
        }
      }
      return 0;
    case DecoderKind::BinaryBlock:
      r.skip(static_cast<size_t>(r.readVarUint32()) * 8);
      return 0;
    // Consumes one bit and drops it, then returns the UBitVar that follows.
    case DecoderKind::Polymorphic: {
      r.readBit();
      return r.readUBitVar();
    }
  }
  return 0;
}

void skipOtherValue(const FieldDecoder& d, BitReader& r) {
  switch (d.kind) {
    case DecoderKind::Floats:
      if (d.floatEncoding == FloatEncoding::NoScale) {
        r.skip(32u * d.count);
        return;
      }
      for (int i = 0; i < d.count; ++i) skipFloatBy(d, r);
      return;
    case DecoderKind::QAnglePrecise: {
      bool has[3] = {r.readBit(), r.readBit(), r.readBit()};
      // Reads the three flags, then skips 20 bits per flag set: two set flags skip 40.
      r.skip(20u * (unsigned{has[0]} + has[1] + has[2]));
      return;
    }
    case DecoderKind::QAngleBits: r.skip(3u * d.angleBits); return;
    case DecoderKind::QAnglePitchYaw: r.skip(2u * d.angleBits); return;
    case DecoderKind::Normal3: {
      bool hasX = r.readBit();
      bool hasY = r.readBit();
      // Each present normal is a sign bit plus 11 value bits (12 in all), and one more bit carries
      // Z's sign.
      r.skip((hasX ? 12u : 0u) + (hasY ? 12u : 0u) + 1u);
      return;
    }
    default:
      // The remaining kinds have no cheaper skip, so the value is decoded with text null, which
      // makes strings skip.
      decodeOtherValue(d, r, nullptr);
  }
}

}  // namespace dem
