// Writing a whole file that only its owner may read and write, for the
// files the program writes for the user or the game (the editor report, the
// in-game preview script), through the file unit (file_io.h).
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace kestrum {

// Creates or replaces the file `path` (UTF-8) with `content`, permissions
// 0600 (an existing file's wider permissions are narrowed). A failure names
// the path and keeps the system's error code; whatever the system left at
// the path stays there.
Status writeOwnerFile(const std::string& path, std::string_view content);

}  // namespace kestrum
