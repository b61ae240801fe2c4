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

inline constexpr std::string_view kStartTheGame = "Запусти CS2, включи консоль разработчика и повтори.";
inline constexpr std::string_view kGameWindowChanged = "Окно CS2 изменилось. Снова открой демку из её колонки.";
inline constexpr std::string_view kNoFocusGiven = "Windows не перевела фокус в CS2. Команду можно скопировать.";
inline constexpr std::string_view kFocusLost = "CS2 потеряла фокус. Вернись в Kestrum и повтори команду.";
inline constexpr std::string_view kRecordingNeedsHLAE =
    "Для записи клипов нужна HLAE: запусти CS2 через HLAE и повтори. Без неё можно выгрузить отчёт для монтажёра.";
inline constexpr std::string_view kInputRefused =
    "Windows не приняла ввод для CS2. Запусти обе программы с одинаковыми правами.";

// How long the game gets to come to the front, how often it is checked, the
// pause after the console key and the pause between two lines.
inline constexpr std::chrono::milliseconds kFocusDeadline{1600};
inline constexpr std::chrono::milliseconds kFocusPoll{40};
inline constexpr std::chrono::milliseconds kAfterConsoleKey{160};
inline constexpr std::chrono::milliseconds kBetweenLines{850};

// Fails with kFocusLost unless the window is in front, with kInputRefused
// when the system takes fewer records than given.
Status sendKeysOn(GameDesktop& desktop, WindowHandle window, std::span<const keyboardInput> records);

// One line and Enter, in one sendKeysOn.
Status consoleLineOn(GameDesktop& desktop, WindowHandle window, std::string_view line);

// The whole sequence of consoleCommands (game_input.h) on `desktop`.
Result<WindowHandle> consoleCommandsOn(GameDesktop& desktop, const std::string& first,
                                       const std::string& second, const std::string& hlae,
                                       WindowHandle expected);

// Types one line into the game with HLAE loaded: fails with kStartTheGame
// without a game window and kRecordingNeedsHLAE without HLAE, before the
// game is touched. Answers the window typed into.
Result<WindowHandle> hlaeCommandOn(GameDesktop& desktop, const std::string& line);

}  // namespace kestrum
