// The names of the clip folders a recording makes in its output folder, so
// that an editor can sort and find them: "<NN> <demo name> R<round>
// <player> <kills>K".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrum {

// The most UTF-16 units a clip folder's name has, as Windows counts a
// path's length: with the output folder, the take and stream folders and
// the file it must stay within the 259 units Windows' classic paths allow.
inline constexpr size_t kClipNameLimit = 80;

// The folder name of the clip at `order` (1-based, the report's order, at
// least two digits) for the player's moment in `round` of the demo file
// `demoName` (its extension ".dem" dropped). Characters Windows forbids in
// names (< > : " / \ | ? * and control characters) and the console's command
// separator ';' become '_', as does each byte of broken UTF-8; the name is
// cut to kClipNameLimit UTF-16 units on a character boundary, and trailing
// blanks and dots, which Windows drops, are removed.
std::string clipFolderName(int64_t order, std::string_view demoName, int64_t round,
                           std::string_view player, int64_t kills);

}  // namespace kestrum
