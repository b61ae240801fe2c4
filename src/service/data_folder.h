// Where the program keeps its data when no -data is given.
#pragma once

#include <string>

#include "base/error.h"

namespace kestrum {

// The user's configuration folder: the roaming application-data folder on
// Windows, $XDG_CONFIG_HOME or ~/.config on Linux (data_folder_*.cpp).
Result<std::string> userConfigFolder();

// `dataDir` when not empty, else the configuration folder joined with
// "CS2 Kestrum".
Result<std::string> chooseDataFolder(const std::string& dataDir);

}  // namespace kestrum
