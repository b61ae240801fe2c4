// A tiny protobuf wire-format writer: just the field kinds demo messages use.
// Fields are appended in call order; nested messages are written from a
// finished child writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace demowriter {

class ProtoWriter {
 public:
  // int32/int64/uint32/uint64/bool/enum. Negative int32 values become
  // 10-byte varints, as protobuf sign-extends them.
  ProtoWriter& varint(int field, uint64_t v);
  ProtoWriter& int32(int field, int32_t v) {
    return varint(field, static_cast<uint64_t>(static_cast<int64_t>(v)));
  }
  ProtoWriter& boolean(int field, bool v) { return varint(field, v ? 1 : 0); }
  ProtoWriter& sint32(int field, int32_t v);
  ProtoWriter& fixed32(int field, uint32_t v);
  ProtoWriter& floatField(int field, float v);
  ProtoWriter& fixed64(int field, uint64_t v);
  ProtoWriter& bytes(int field, std::string_view v);
  ProtoWriter& message(int field, const ProtoWriter& child) { return bytes(field, child.str()); }

  const std::string& str() const { return out_; }

  static void appendVarint(std::string& out, uint64_t v);

 private:
  void key(int field, int wireType);
  std::string out_;
};

}  // namespace demowriter
