// Typing lines into the game's developer console: the key sequence and its
// timing, over any GameDesktop. game_input.h's functions run these on the
// system's desktop.
#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>

#include "game/game_desktop.h"

namespace kestrum {

// How long the game gets to come to the front, how often it is checked, the
// pause after the console key and the pause between two lines.
inline constexpr std::chrono::milliseconds kFocusDeadline{1600};
inline constexpr std::chrono::milliseconds kFocusPoll{40};
inline constexpr std::chrono::milliseconds kAfterConsoleKey{160};
inline constexpr std::chrono::milliseconds kBetweenLines{850};

// Fails with FocusLost unless the window is in front, with InputRefused
// when the system takes fewer records than given.
Status sendKeysOn(GameDesktop& desktop, WindowHandle window, std::span<const keyboardInput> records);

// One line and Enter, in one sendKeysOn.
Status consoleLineOn(GameDesktop& desktop, WindowHandle window, std::string_view line);

// The whole sequence of consoleCommands (game_input.h) on `desktop`.
Result<WindowHandle> consoleCommandsOn(GameDesktop& desktop, const std::string& first,
                                       const std::string& second, const std::string& hlae,
                                       WindowHandle expected);

// Types one line into the game with HLAE loaded: fails with StartTheGame
// without a game window and RecordingNeedsHlae without HLAE, before the
// game is touched. Answers the window typed into.
Result<WindowHandle> hlaeCommandOn(GameDesktop& desktop, const std::string& line);

}  // namespace kestrum
