// The in-game clip recording script "clip-recording.js", carried in the
// executable as src/game/clip-recording.js with the shared camera check put
// in (assembled and embedded at build time).
#pragma once

#include <string>
#include <string_view>

#include "text/language.h"

namespace kestrum {

inline constexpr std::string_view kRecordingScriptName = "clip-recording.js";

// The script as it is written to the data folder before a recording: the
// carried bytes with the console lines in `language` put in
// (game/script_lines.h).
std::string recordingScript(Language language);

}  // namespace kestrum
