// The in-game preview script "moment-preview.js", carried in the executable
// as src/game/moment-preview.js with the shared camera check put in
// (assembled and embedded at build time).
#pragma once

#include <string>
#include <string_view>

#include "text/language.h"

namespace kestrum {

inline constexpr std::string_view kPreviewScriptName = "moment-preview.js";

// The script as it is written to the data folder before a play: the
// carried bytes with the console lines in `language` put in
// (game/script_lines.h).
std::string previewScript(Language language);

}  // namespace kestrum
