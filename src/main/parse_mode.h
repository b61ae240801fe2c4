// The -parse mode: one demo file analysed and printed as JSON.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace kestrum {

// Analyses the demo at `path` (as given) under the ID kStandaloneDemo
// ("analysis") and returns its record as the program's JSON: one compact
// value and a line feed.
// Touches no cache and no data folder.
Result<std::string> analyzeToJSON(const std::string& path);

}  // namespace kestrum
