// Showing a folder in the system's file manager, for the user to take the
// files the program made there.
#pragma once

#include <string>

#include "base/error.h"

namespace kestrum {


// Windows: the shell's "open" of the folder (Explorer). Linux: xdg-open,
// which hands it to the desktop's file manager. Does not wait for the file
// manager itself.
Status openFolderInFileManager(const std::string& folder);

}  // namespace kestrum
