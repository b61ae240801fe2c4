// The service mode: the HTTP server with the page, shown in the program's
// window, or in any browser with -serve.
#pragma once

#include <string>

#include "base/error.h"

namespace kestrum {

struct ServiceOptions {
  bool serve = false;        // -serve: print the address, no window
  std::string dataDir;       // -data, possibly empty (then the default folder)
  std::string readyEvent;    // -update-ready-event, possibly empty
  std::string cleanupDir;    // -update-cleanup, possibly empty
};

// Returns when the window has been closed or, with serve, only when serving
// fails. A start-up failure is returned for the error box.
Status runService(const ServiceOptions& options);

}  // namespace kestrum
