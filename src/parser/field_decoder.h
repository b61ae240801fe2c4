// How one networked value is read from the entity stream. A decoder is
// chosen once per field when the send tables are read; decoding then is a
// switch on its kind that allocates nothing (a string is only copied when
// the caller asks for it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "parser/bit_reader.h"
#include "parser/quantized_float.h"

namespace dem {

enum class FloatEncoding : uint8_t { NoScale, Coord, SimTime, RuneTime, Quantized };

enum class DecoderKind : uint8_t {
  Bool,
  VarInt32,
  VarUint32,
  VarUint64,
  Fixed64,
  Floats,          // `count` floats, each by `floatEncoding`
  Normal3,         // a unit vector in 3-bit-normal form
  QAnglePrecise,
  QAngleBits,      // three angles of `angleBits` bits
  QAngleCoord,
  QAnglePitchYaw,
  String,
  BinaryBlock,
  Ammo,            // varuint32 minus one
  Polymorphic,     // "is set" bit plus the chosen type's index
};

// How a value nobody reads is passed over. Most kinds have a width known up
// front or set by a few leading bits, so skipping needs no switch on the
// decoder's kind and encoding.
enum class SkipKind : uint8_t {
  Bits,     // exactly `skipBits` bits
  Varint,   // one varuint32
  Flagged,  // one shortcut bit; when it is clear, `skipBits` more
  Coord,    // a coordinate: two presence bits, then sign, integer, fraction
  Other,    // anything else: skipOtherValue
};

struct FieldDecoder {
  DecoderKind kind = DecoderKind::VarUint32;
  FloatEncoding floatEncoding = FloatEncoding::NoScale;
  uint8_t count = 1;
  uint8_t angleBits = 0;
  SkipKind skip = SkipKind::Varint;
  uint16_t skipBits = 0;
  QuantizedFloat quantized;
};

// A vector's length at the vector's own path.
inline constexpr FieldDecoder kLengthDecoder{};

// What the send tables say about a field, as far as decoding goes.
struct FieldTraits {
  std::string_view name;
  std::string_view baseType;   // "float32", "CHandle", "char", ...
  std::string_view encoder;    // var_encoder, "" when none
  int32_t bitCount = 0;
  bool hasBitCount = false;
  float low = 0.0f;
  float high = 1.0f;
  int32_t flags = 0;
};

FieldDecoder selectDecoder(const FieldTraits& traits);

// Fills in d.skip and d.skipBits from the rest of d (selectDecoder does).
void planSkip(FieldDecoder& d);

// Reads one value. Returns it as an integer for the integer kinds (bools as
// 0/1, the polymorphic index for Polymorphic) and 0 otherwise. When `text`
// is non-null a String value is stored there.
int64_t decodeOtherValue(const FieldDecoder& d, BitReader& r, std::string* text);
inline int64_t decodeValue(const FieldDecoder& d, BitReader& r, std::string* text) {
  // The most frequent kinds inline; the rest out of line.
  switch (d.kind) {
    case DecoderKind::Bool: return r.readBit() ? 1 : 0;
    case DecoderKind::VarUint32: return r.readVarUint32();
    case DecoderKind::VarInt32: return r.readVarInt32();
    default: return decodeOtherValue(d, r, text);
  }
}

// Advances past one value exactly as decodeValue would, without building
// it: most values of the stream belong to fields nobody reads.
void skipOtherValue(const FieldDecoder& d, BitReader& r);
inline void skipBy(SkipKind kind, uint32_t bits, const FieldDecoder& d, BitReader& r) {
  switch (kind) {
    case SkipKind::Bits: r.skip(bits); return;
    case SkipKind::Varint: r.skipVarUint32(); return;
    case SkipKind::Flagged: r.skip(1 + (r.peek(1) ? 0 : bits)); return;
    case SkipKind::Coord: {
      // Nothing follows when both presence bits are clear; else a sign bit,
      // 14 integer bits when the first is set, 5 fraction bits for the second.
      uint32_t has = r.peek(2);
      r.skip(2 + (has ? 1 + 14 * (has & 1) + 5 * (has >> 1) : 0));
      return;
    }
    case SkipKind::Other: skipOtherValue(d, r); return;
  }
}
inline void skipValue(const FieldDecoder& d, BitReader& r) { skipBy(d.skip, d.skipBits, d, r); }

// The primitives, for tests.
float readCoord(BitReader& r);
float readNormal(BitReader& r);
float readAngle(BitReader& r, int bits);
void read3BitNormal(BitReader& r, float out[3]);

}  // namespace dem
