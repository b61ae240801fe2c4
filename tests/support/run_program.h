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

// Runs `program` with `args` (UTF-8) and waits up to 60 seconds, with the
// system's language Russian (see russianForChildren).
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args);

// Makes the programs this process starts from now on find a Russian system:
// what they show before a page exists follows the system's language, and
// the tests read the texts Russian users have always read. LC_ALL names a
// locale the machine need not have: on Linux the program reads the name
// itself, and Wine takes the user's UI language from LC_ALL when the C
// library knows no such locale. Not for a child that opens GTK, which warns
// on standard error about a locale it cannot load.
void russianForChildren();

}  // namespace kestrum::testing
