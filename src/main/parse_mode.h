// The -parse mode: one demo file analysed and printed as JSON.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace kestrum {

// The name a demo is shown under: the last element of `path`, taken after the
// last '\' or '/', or after a drive prefix such as "C:". Paths are Windows
// paths, so both separators count on every platform.
std::string demoFileName(std::string_view path);

// Analyses the demo at `path` (as given) under the ID "analysis" and returns
// its record as the program's JSON: one compact value and a line feed.
// Touches no cache and no data folder.
Result<std::string> analyzeToJSON(const std::string& path);

}  // namespace kestrum
