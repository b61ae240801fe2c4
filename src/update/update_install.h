// The update helper's mode: replaces the program at `target` with the
// prepared release once the process behind the handle value `parent` has
// ended. `dataDir` is passed on exactly as given (possibly empty).
#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"

namespace kestrum {

Status installPreparedUpdate(const std::string& target, std::uint64_t parent,
                             const std::string& dataDir);

// Called by the window once it is open: after an update it tells the helper
// that the new version runs (through the ready event) and removes the
// update's leftovers in the background. Does nothing when both are empty.
void finishInstalledUpdate(const std::string& cleanupDir, const std::string& readyEvent);

}  // namespace kestrum
