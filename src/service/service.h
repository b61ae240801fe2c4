// The service mode: the HTTP server with the page, shown in the program's
// window, or in any browser with -serve.
#pragma once

#include <string>

#include "base/error.h"

namespace kestrum {

// Starts the service with the values of -serve, -data, -update-ready-event
// and -update-cleanup (each text possibly empty; an empty dataDir means the
// default data folder). With serve, writes the page address as one line to
// standard output and serves until serving fails; otherwise serves in the
// background while the window is open and returns the window's result once
// it has closed. A start-up failure is returned for the error box.
Status runService(bool serve, const std::string& dataDir, const std::string& readyEvent,
                  const std::string& cleanupDir);

// The browser mode taken when the window could not be opened and the user
// chose the browser: starts as -serve does (a new key and port), opens the
// page address in the default browser instead of printing it, and serves
// until serving fails.
Status serveInDefaultBrowser(const std::string& dataDir);

}  // namespace kestrum
