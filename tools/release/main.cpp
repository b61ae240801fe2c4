// cs2-kestrum-release: see release_command.h.
#include <cstdio>
#include <string>
#include <vector>

#include "release_command.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string out, err;
  const int code = kestrum::release::runReleaseCommand(args, out, err);
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  return std::fflush(stdout) == 0 ? code : 1;
}
