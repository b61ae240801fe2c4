// The in-game clip recording script "clip-recording.js", carried in the
// executable as src/game/clip-recording.js with the shared camera check put
// in (assembled and embedded at build time).
#pragma once

#include <string_view>

namespace kestrum {

inline constexpr std::string_view kRecordingScriptName = "clip-recording.js";

// The script's bytes, written unchanged to the data folder before a recording.
std::string_view recordingScript();

}  // namespace kestrum
