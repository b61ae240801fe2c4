#include <cstdio>
#include <cstdlib>

#include "desktop/error_box.h"
#include "desktop/gtk_loader_linux.h"

namespace kestrum {
namespace {

bool hasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return true;
  }
  return false;
}

}  // namespace

void showError(const std::string& message) {
  // Standard error always: a script or a terminal sees the message too, also
  // when the box cannot be shown.
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  if (!hasDisplay()) return;
  auto module = gtkModule();
  if (!module || !(*module)->open()) return;
  (*module)->showErrorBox(message);
}

// The Linux window fails only without a usable graphical session, where a
// browser would not open either; the message already names -serve.
bool offerBrowserInstead(const std::string& message, Language) {
  showError(message);
  return false;
}

}  // namespace kestrum
