// Turns a match script into the bytes of a CS2 demo: sign-on (header, server
// info, convars, string tables, send tables, class info, game event list),
// one initial entity snapshot, then one packet per scripted tick (and per
// tick when the script asks for movement), DEM_Stop and DEM_FileInfo.
#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"
#include "match_script.h"

namespace demowriter {

struct MatchStats {
  int64_t lastTick = 0;
  int packets = 0;
  int64_t entityCreates = 0, entityUpdates = 0, entityDeletes = 0;
  int64_t gameEvents = 0;
};

// The net tick of command tick 0 (the server had run before recording).
inline constexpr int64_t kServerStartTick = 1000;

kestrum::Result<std::string> writeMatch(const MatchScript& script, MatchStats* stats = nullptr);

}  // namespace demowriter
