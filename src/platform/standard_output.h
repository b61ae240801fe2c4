// Writing to the program's standard output and standard error: the -parse
// result, the version, the page address with -serve, the usage and the
// command line's complaints, the log line of a failed server.
#pragma once

#include <string_view>

#include "base/error.h"

namespace kestrum {

// Writes `text` (UTF-8) and flushes it, so that a full disk or a closed pipe
// shows as the caller's failure instead of a silent loss at exit. The error
// is the system's, for "standard output" or "standard error".
//
// A file or pipe receives the bytes unchanged (a bare line feed stays one).
// On Windows a console receives the text as UTF-16, so that Cyrillic reads
// right whatever the console's code page; and a stream the process has no
// handle for (a windowed program started without redirection, with no
// console to attach to) takes the text and drops it, as Windows drops what
// such a program writes.
Status writeStandardOutput(std::string_view text);
Status writeStandardError(std::string_view text);

}  // namespace kestrum
