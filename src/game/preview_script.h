// The in-game preview script "moment-preview.js", carried in the executable
// as src/game/moment-preview.js with the shared camera check put in
// (assembled and embedded at build time).
#pragma once

#include <string_view>

namespace kestrum {

inline constexpr std::string_view kPreviewScriptName = "moment-preview.js";

// The script's bytes, written unchanged to the data folder before a play.
std::string_view previewScript();

}  // namespace kestrum
