// Where the running program's executable is. own_executable_linux.cpp and
// own_executable_windows.cpp hold the two sides.
#pragma once

#include <string>

#include "base/error.h"

namespace kestrum {

// The full path (UTF-8) of the running program's executable.
Result<std::string> ownExecutablePath();

}  // namespace kestrum
