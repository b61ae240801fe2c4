// The steps after the parse that complete a Demo whose events are all in.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "analysis/records.h"

namespace kestrum {

// The file name without its last extension: "m.dem" → "m", "a.b.dem" →
// "a.b", ".dem" → "". A dot before the last slash or backslash is no
// extension.
std::string nameWithoutExtension(std::string_view name);

// Names the match from the file when no clan names did, lets each team kill
// end with its round, appends the other clan names seen (from `teamNames`
// and the moments) to Teams in byte order, and sorts the moments: knife
// moments first, then more kills, earlier round, earlier tick, and ID.
void finishDemo(Demo& demo, std::set<std::string> teamNames);

}  // namespace kestrum
