#include "game/console_input.h"

namespace kestrum {

Status sendKeysOn(GameDesktop& desktop, WindowHandle window, std::span<const keyboardInput> records) {
  if (!desktop.isForeground(window)) return fail(Message::FocusLost);
  // Windows refuses input into a process that runs with higher rights.
  if (desktop.insert(records) != records.size()) return fail(Message::InputRefused);
  return {};
}

Status consoleLineOn(GameDesktop& desktop, WindowHandle window, std::string_view line) {
  return sendKeysOn(desktop, window, lineSequence(line));
}

namespace {

// Brings the window to the front, opens the console and types the line.
Status typeFirstLine(GameDesktop& desktop, WindowHandle window, std::string_view line) {
  if (desktop.isMinimised(window)) desktop.restore(window);
  desktop.askForeground(window);
  const auto deadline = desktop.now() + kFocusDeadline;
  while (!desktop.isForeground(window)) {
    if (desktop.now() > deadline) return fail(Message::NoFocusGiven);
    desktop.sleep(kFocusPoll);
  }
  KESTRUM_TRY(sendKeysOn(desktop, window, consoleKeySequence()));
  desktop.sleep(kAfterConsoleKey);
  return consoleLineOn(desktop, window, line);
}

}  // namespace

Result<WindowHandle> consoleCommandsOn(GameDesktop& desktop, const std::string& first,
                                       const std::string& second, const std::string& hlae,
                                       WindowHandle expected) {
  const WindowHandle window = desktop.findGameWindow();
  if (window == 0) return fail(Message::StartTheGame);
  if (expected != 0 && window != expected) return fail(Message::GameWindowChanged);

  // With HLAE loaded its line replaces both others.
  std::string_view firstLine = first;
  std::string_view secondLine = second;
  if (!hlae.empty() && desktop.hasHLAE(window)) {
    firstLine = hlae;
    secondLine = {};
  }

  KESTRUM_TRY(typeFirstLine(desktop, window, firstLine));
  if (!secondLine.empty()) {
    desktop.sleep(kBetweenLines);
    KESTRUM_TRY(consoleLineOn(desktop, window, secondLine));
  }
  return window;
}

Result<WindowHandle> hlaeCommandOn(GameDesktop& desktop, const std::string& line) {
  const WindowHandle window = desktop.findGameWindow();
  if (window == 0) return fail(Message::StartTheGame);
  if (!desktop.hasHLAE(window)) return fail(Message::RecordingNeedsHlae);
  KESTRUM_TRY(typeFirstLine(desktop, window, line));
  return window;
}

}  // namespace kestrum
