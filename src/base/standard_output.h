// Writing to the program's standard output (the -parse result, the page
// address with -serve, the version).
#pragma once

#include <string_view>

#include "base/error.h"

namespace kestrum {

// Writes `text` and flushes, so that a full disk or a closed pipe shows as
// the caller's failure instead of a silent loss at exit. The error is the
// system's, for "standard output".
Status writeStandardOutput(std::string_view text);

}  // namespace kestrum
