#include <string>
#include <vector>

#include "main/run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return kestrum::runProgram(args);
}
