// Assembles a .dem file: the 16-byte header, then commands framed as
// varint command, varint tick, varint size and payload (snappy-compressed
// when asked), ending with DEM_Stop, DEM_SpawnGroups and DEM_FileInfo.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bit_writer.h"
#include "parser/message_ids.h"

namespace demowriter {

class DemoFile {
 public:
  // tick -1 marks sign-on commands.
  void command(uint32_t type, int64_t tick, std::string_view payload, bool compress);
  // A DEM_Packet / DEM_SignonPacket around a finished message stream.
  void packet(uint32_t type, int64_t tick, const BitWriter& messages);
  // Stop, SpawnGroups and FileInfo; fills in the header offsets. Call once.
  // Without a tick interval FileInfo carries no playback time.
  void finish(int64_t lastTick, int frames, std::optional<double> tickInterval);

  // Before finish(), the magic and the commands so far (header offsets 0):
  // a file cut short, as tests of the reader want it.
  const std::string& bytes() const { return out_; }

 private:
  std::string out_ = std::string(dem::kDemoMagic, 8) + std::string(8, '\0');
};

// Appends one packet message (type, size, body) to a message stream.
void addMessage(BitWriter& stream, uint32_t type, std::string_view body);

}  // namespace demowriter
