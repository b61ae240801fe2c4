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
// it has closed. A start-up failure is returned for the error box. A window
// that cannot be opened (isWindowUnavailable) has its own error box, which
// offers the browser instead: taken, the page is served over the same data
// folder and opened in the default browser, until serving fails; declined,
// its error is returned, already shown.
//
// Closing the window ends the program at once: the listener is closed,
// every open connection is cut, and this returns without waiting for
// requests still in a handler (an analysis, a star, an update check), so
// that the process ends and a second copy never runs beside a windowless
// first one. Those handlers run on in detached threads until the process
// ends under them, which is safe because of what they can be cut short in:
// - the sessions file is only ever replaced whole, flushed to the disk
//   before it is renamed over the old one, so it holds either the old or
//   the new sessions; at worst a ".moment-*.tmp" file is left beside it;
// - a cache file lost or torn on the way is read as no cache and costs a
//   later analysis of that demo, nothing more.
// The service they use is never destroyed, and the objects with static
// storage that they reach are never destroyed either (or have no
// destructor), so the process's normal exit does not pull anything from
// under them.
Status runService(bool serve, const std::string& dataDir, const std::string& readyEvent,
                  const std::string& cleanupDir);

}  // namespace kestrum
