// A freshly installed version as the tests install it. KESTRUM_STAND_IN
// says how it behaves: "ready" opens its "window" (finishInstalledUpdate)
// and lives on a little, "exit" ends at once, "silent" never signals. It
// appends "new" and its arguments to the file KESTRUM_STAND_IN_LOG.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "update/update_install.h"

int main(int argc, char** argv) {
  std::string line = "new", cleanup, event;
  for (int i = 1; i < argc; ++i) {
    line += std::string(" ") + argv[i];
    if (i + 1 < argc && std::string(argv[i]) == "-update-cleanup") cleanup = argv[i + 1];
    if (i + 1 < argc && std::string(argv[i]) == "-update-ready-event") event = argv[i + 1];
  }
  if (const char* log = std::getenv("KESTRUM_STAND_IN_LOG")) std::ofstream(log, std::ios::app) << line << "\n";
  const char* mode = std::getenv("KESTRUM_STAND_IN");
  const std::string behaviour = mode ? mode : "ready";
  if (behaviour == "exit") return 3;
  if (behaviour == "ready") {
    kestrum::finishInstalledUpdate(cleanup, event);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return 0;
  }
  std::this_thread::sleep_for(std::chrono::seconds(120));
  return 0;
}
