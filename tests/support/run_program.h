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

// Runs `program` with `args` (UTF-8) and waits up to 60 seconds. What the
// program shows before a page exists follows the system's language: on
// Linux the child is given a Russian one (LC_ALL, which the program reads
// by name; the machine need not have the locale), so that the tests read
// the texts Russian users have always read. On Windows the child has this
// process's UI language: Wine fixes it from the Linux environment the test
// itself was started in, and a child's own Windows environment changes it
// not.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args);

}  // namespace kestrum::testing
