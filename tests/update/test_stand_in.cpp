// A version of the program as the installation tests start it. It appends
// its name and arguments to the file KESTRUM_STAND_IN_LOG: "previous" when
// its own executable ends with kPreviousVersionMark (a copy marked as the
// version being replaced), "new" otherwise. KESTRUM_STAND_IN says how a new
// version behaves: "ready" opens its "window" (finishInstalledUpdate) and
// lives on a little, "exit" ends at once, "silent" never signals; the
// previous version always opens its "window". Started
// as "-sleep <milliseconds>" it plays the old program and just lives that
// long. Given "-update-parent <handle>", it notes what the handle is.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "update/update_files.h"
#include "update/update_install.h"
#include "update_stand_in.h"

namespace {

bool markedAsPrevious() {
  const kestrum::Result<std::string> self = kestrum::ownExecutablePath();
  if (!self) return false;
  std::ifstream file(std::filesystem::path(std::u8string(self->begin(), self->end())), std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str().ends_with(kestrum::testing::kPreviousVersionMark);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "-sleep") {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoll(argv[2])));
    return 0;
  }
  const char* mode = std::getenv("KESTRUM_STAND_IN");
  const std::string behaviour = mode ? mode : "ready";
  std::string line = markedAsPrevious() ? "previous" : "new", cleanup, event, parent;
  for (int i = 1; i < argc; ++i) {
    line += std::string(" ") + argv[i];
    if (i + 1 < argc && std::string(argv[i]) == "-update-cleanup") cleanup = argv[i + 1];
    if (i + 1 < argc && std::string(argv[i]) == "-update-ready-event") event = argv[i + 1];
    if (i + 1 < argc && std::string(argv[i]) == "-update-parent") {
      parent = kestrum::testing::describeInheritedHandle(std::strtoull(argv[i + 1], nullptr, 10));
    }
  }
  if (!parent.empty()) line += " (" + parent + ")";
  if (const char* log = std::getenv("KESTRUM_STAND_IN_LOG")) {
    std::ofstream(std::filesystem::path(std::u8string(log, log + std::strlen(log))), std::ios::app | std::ios::binary)
        << line << "\n";
  }
  if (behaviour == "exit" && !line.starts_with("previous")) return 3;
  if (behaviour == "ready" || line.starts_with("previous")) {
    // The program does this once its window is open.
    kestrum::finishInstalledUpdate(cleanup, event);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return 0;
  }
  std::this_thread::sleep_for(std::chrono::seconds(120));
  return 0;
}
