// The console lines the in-game scripts print, from the message catalogs.
// A script carries no words of its own: where its "// kestrum-lines" line
// stands, the program puts `const LINES = {...};`, a JSON object of the
// lines in one language, when it writes the script for the game. So the
// game speaks the language of the request that wrote the script.
#pragma once

#include <string>
#include <string_view>

#include "text/language.h"

namespace kestrum {

// The line of `script` that the lines replace, without its indent.
inline constexpr std::string_view kScriptLinesMark = "// kestrum-lines";

// `script` with its lines mark replaced by the lines in `language`, the
// mark's indent kept. A script without the mark is answered as it is.
std::string withScriptLines(std::string_view script, Language language);

}  // namespace kestrum
