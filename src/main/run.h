// The program's modes and the way the command line picks one.
#pragma once

#include <span>
#include <string>

#include "base/error.h"
#include "main/flags.h"

namespace kestrum {

// The four modes, in the order they are tested: the first whose condition
// holds is the only one run.
enum class Mode {
  installUpdate,  // -update-install is not empty
  version,        // -version is set
  parse,          // -parse is not empty
  service,        // otherwise
};

Mode chooseMode(const Flags& flags);

// True when the chosen mode writes for a person at a prompt: the version,
// -parse and -serve. runProgram then gives the streams the console the
// program was started from (platform/parent_console.h), as it does for the
// usage and the command line's complaints. The window and the update
// installation never take a console.
bool writesToPrompt(const Flags& flags);

// Runs the mode the flags choose. Output of -version and -parse goes to
// standard output; nothing is written there when the mode fails.
Status run(const Flags& flags);

// The whole program after its arguments have been turned into UTF-8: parses
// them, runs the chosen mode, and shows a failure in the error box. When the
// window cannot be opened, the box offers the browser instead; taken, the
// page is served as in the browser mode and opened in the default browser.
// Returns
// the exit code: 0 done (or the usage asked for with -h), 1 the mode failed,
// 2 the command line was wrong (complaint and usage on standard error).
int runProgram(std::span<const std::string> args);

}  // namespace kestrum
