// The running game's window and typing lines into its developer console.
#pragma once

#include <cstdint>
#include <string>

#include "base/error.h"

namespace kestrum {

// A native window handle as a number; 0 means none.
using WindowHandle = std::uintptr_t;

// The game's visible main window, or 0.
WindowHandle findGameWindow();

// Whether the window belongs to the game's process.
bool isGameWindow(WindowHandle window);

// Whether HLAE's hook module is loaded into the game behind the window.
bool hasHLAE(WindowHandle window);

// Brings the game to the front, opens the console and types the first line,
// the second (when not empty) and, with HLAE loaded, the HLAE line (when not
// empty). expected, when not 0, is the window the caller typed into before.
// Answers the window typed into.
Result<WindowHandle> consoleCommands(const std::string& first, const std::string& second,
                                     const std::string& hlae, WindowHandle expected);

}  // namespace kestrum
