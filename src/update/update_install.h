// The update helper's side of an update, and the first moments of the
// version it installed.
//
// The helper is a copy of the old program, "updater.exe" in the staging
// folder. It waits for the old program to end, checks the staged manifest
// and executable again, keeps the old executable as "previous.exe", moves
// "downloaded.exe" over it and starts it. The new version signals through
// the ready event once its window is open; when it does not within 35
// seconds, or exits, the helper kills it, moves the backup back and starts
// the previous version instead.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/error.h"
#include "update/update_source.h"

namespace kestrum {

// The update helper's mode: replaces the program at `target` with the
// prepared release once the process behind the handle value `parent` has
// ended. `dataDir` is passed on exactly as given (possibly empty).
Status installPreparedUpdate(const std::string& target, std::uint64_t parent,
                             const std::string& dataDir);

// How long the helper waits: for the old program to end, then for the new
// version's ready signal.
struct InstallLimits {
  std::chrono::milliseconds oldProgram{30'000};
  std::chrono::milliseconds ready{35'000};
  // Tests only: runs between the staged executable's check and its move,
  // where another process could try to swap the file.
  std::function<void()> afterCheck = {};
};

// installPreparedUpdate with the update source given instead of the
// build's (none: not configured) and the waits given. For tests, which sign
// with their own key and wait less.
Status installPreparedUpdateWith(const std::optional<updateSource>& source,
                                 const std::string& target, std::uint64_t parent,
                                 const std::string& dataDir, const InstallLimits& limits = {});

// Called by the window once it is open: after an update it tells the helper
// that the new version runs (through the ready event) and removes the
// update's leftovers in the background. Does nothing when both are empty.
void finishInstalledUpdate(const std::string& cleanupDir, const std::string& readyEvent);

// finishInstalledUpdate with the program's own executable path given
// (`self`, a failure when it could not be found). For tests.
void finishInstalledUpdateAs(const Result<std::string>& self, const std::string& cleanupDir,
                             const std::string& readyEvent);

// True when `folder` is absolute, sits in the same folder as `executable`
// (letter case aside) and its name starts with ".kestrum-update-".
bool validUpdateDirectory(const std::string& folder, const std::string& executable);

}  // namespace kestrum
