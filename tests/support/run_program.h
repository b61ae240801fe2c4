// Runs the built program as a child process and collects what it shows.
#pragma once

#include <string>
#include <vector>

namespace kestrum::testing {

struct ProgramRun {
  int exitCode = -1;
  std::string out;    // standard output, bytes as written
  std::string err;    // standard error
  std::string shown;  // the error box's text: standard error on Linux, the
                      // dismissed message box's text on Windows
  std::string failure;  // set when the child could not be run or timed out
};

// Runs `program` with `args` (UTF-8) and waits up to 60 seconds.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args);

}  // namespace kestrum::testing
