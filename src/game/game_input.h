// The running game's window and typing lines into its developer console.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "game/keyboard_input.h"

namespace kestrum {

// A native window handle as a number; 0 means none.
using WindowHandle = std::uintptr_t;

// The game's visible main window, or 0.
WindowHandle findGameWindow();

// Whether the window belongs to the game's process.
bool isGameWindow(WindowHandle window);

// Whether HLAE's hook module is loaded into the game behind the window.
bool hasHLAE(WindowHandle window);

// Where the running game loaded HLAE's hook module from, or "" when no game
// runs or HLAE is not loaded into it.
std::string gameHlaeModule();

// Plays the records into the game when its window is in front: fails with
// FocusLost when it is not, InputRefused when the system takes fewer
// records than given.
Status sendKeys(WindowHandle window, const std::vector<keyboardInput>& records);

// Types one line (as Unicode characters) and Enter with one sendKeys.
Status consoleLine(WindowHandle window, const std::string& line);

// Brings the game to the front, opens the console and types the first line,
// the second (when not empty) and, with HLAE loaded, the HLAE line (when not
// empty). expected, when not 0, is the window the caller typed into before.
// Answers the window typed into.
Result<WindowHandle> consoleCommands(const std::string& first, const std::string& second,
                                     const std::string& hlae, WindowHandle expected);

// Types one line into the game only when HLAE is loaded into it (see
// hlaeCommandOn of console_input.h). Answers the window typed into.
Result<WindowHandle> hlaeCommand(const std::string& line);

}  // namespace kestrum
