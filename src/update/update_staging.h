// The staging folder's files: copying executables into it, removing it, and
// starting the update helper from it.
#pragma once

#include <string>

#include "base/error.h"

namespace kestrum {

// Removes "latest.json", "downloaded.exe" and "updater.exe" from `folder`,
// in this order, then the folder if it is empty by then. Never removes
// "previous.exe". Failures are ignored.
void cleanUpdateFiles(const std::string& folder);

// Removes with cleanUpdateFiles every ".kestrum-update-*" folder directly in
// `folder` (the executable's) that no process claims: what a helper that was
// killed, or a preparation cut short, left behind. A link of that name, or a
// folder a helper or a preparing program works in, is left alone.
void removeLeftoverStaging(const std::string& folder);

// removeLeftoverStaging of the running executable's folder, on a thread of
// its own; a start does not wait for it.
void startLeftoverSweep();

// Copies `source` to `target`, which must not exist yet; the copy is
// owner-only (and runnable: the files copied are executables) and flushed
// to the disk before it is closed.
Status copyUpdateFile(const std::string& source, const std::string& target);

// Copies `executable` to "updater.exe" in `stagingDir` and starts it as the
// update helper: "-update-install" executable "-update-parent" <handle on
// this process> "-data" dataDir. Does not wait for it.
Status startUpdateHelper(const std::string& stagingDir, const std::string& executable,
                         const std::string& dataDir);

}  // namespace kestrum
