/*
 * Appends protobuf wire-format fields to the writer's buffer. Each field method writes a key
 * varint (field number shifted left three bits, or'd with the wire type), then the payload, and
 * returns the writer so calls chain.
 */
#include "proto_writer.h"

#include <cstring>

namespace demowriter {

// Emits seven bits per byte, low group first, setting the top bit while more follow: 300 gives
// 0xAC 0x02, and 0 still yields one 0x00 byte because the loop body runs once.
void ProtoWriter::appendVarint(std::string& out, uint64_t v) {
  do {
    uint8_t b = v & 0x7F;
    v >>= 7;
    out.push_back(static_cast<char>(b | (v ? 0x80 : 0)));
  } while (v);
}

void ProtoWriter::key(int field, int wireType) {
  appendVarint(out_, (static_cast<uint64_t>(field) << 3) | static_cast<uint64_t>(wireType));
}

ProtoWriter& ProtoWriter::varint(int field, uint64_t v) {
  key(field, 0);
  appendVarint(out_, v);
  return *this;
}

ProtoWriter& ProtoWriter::sint32(int field, int32_t v) {
  // Zigzag mapping keeps small negatives short: -1 becomes 1, 1 becomes 2, -2 becomes 3.
  uint32_t u = (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31);
  return varint(field, u);
}

ProtoWriter& ProtoWriter::fixed32(int field, uint32_t v) {
  key(field, 5);
  for (int i = 0; i < 4; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return *this;
}

ProtoWriter& ProtoWriter::floatField(int field, float v) {
  uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  return fixed32(field, u);
}

ProtoWriter& ProtoWriter::fixed64(int field, uint64_t v) {
  key(field, 1);
  for (int i = 0; i < 8; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return *this;
}

ProtoWriter& ProtoWriter::bytes(int field, std::string_view v) {
  key(field, 2);
  appendVarint(out_, v.size());
  out_.append(v);
  return *this;
}

}  // namespace demowriter
