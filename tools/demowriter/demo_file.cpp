/*
 * Builds a .dem file in memory. out_ starts as the magic plus eight zero header bytes, and each
 * command appends a varint type, tick and size, then its body. finish appends the trailing
 * commands and patches the two header offsets. Packet message streams are wrapped in a protobuf
 * and always compressed.
 */
#include "demo_file.h"

#include <snappy.h>

#include <cstring>

#include "parser/message_ids.h"
#include "proto_writer.h"

namespace demowriter {

namespace {
void putLe32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
}  // namespace

void DemoFile::command(uint32_t type, int64_t tick, std::string_view payload, bool compress) {
  std::string body(payload);
  if (compress) {
    std::string packed;
    snappy::Compress(payload.data(), payload.size(), &packed);
    body = std::move(packed);
    // The compressed flag is set in the command type so the reader knows to decompress the body.
    type |= dem::kDemIsCompressed;
  }
  ProtoWriter::appendVarint(out_, type);
  // A negative tick is written as kNoTick.
  ProtoWriter::appendVarint(out_, tick < 0 ? dem::kNoTick : static_cast<uint32_t>(tick));
  ProtoWriter::appendVarint(out_, body.size());
  out_ += body;
}

void DemoFile::packet(uint32_t type, int64_t tick, const BitWriter& messages) {
  ProtoWriter p;
  // The finished message stream goes into protobuf field 3, and packet bodies are always
  // snappy-compressed.
  p.bytes(3, messages.str());
  command(type, tick, p.str(), true);
}

void DemoFile::finish(int64_t lastTick, int frames, std::optional<double> tickInterval) {
  std::memcpy(out_.data(), dem::kDemoMagic, 8);
  command(dem::kDemStop, lastTick, "", false);
  // The size after Stop is where SpawnGroups begins, stored at offset 12. The size after
  // SpawnGroups is where FileInfo begins, stored at offset 8.
  putLe32(out_, 12, static_cast<uint32_t>(out_.size()));
  command(dem::kDemSpawnGroups, lastTick, "", false);
  putLe32(out_, 8, static_cast<uint32_t>(out_.size()));
  ProtoWriter info;
  // Playback time is lastTick times the interval, e.g. 6400 × 1/64 = 100 seconds.
  if (tickInterval) info.floatField(1, static_cast<float>(static_cast<double>(lastTick) * *tickInterval));
  info.int32(2, static_cast<int32_t>(lastTick)).int32(3, frames);
  command(dem::kDemFileInfo, lastTick, info.str(), false);
}

void addMessage(BitWriter& stream, uint32_t type, std::string_view body) {
  stream.writeUBitVar(type);
  stream.writeVarUint32(static_cast<uint32_t>(body.size()));
  stream.writeBytes(body);
}

}  // namespace demowriter
