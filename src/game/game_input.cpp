// game_input.h over the system's desktop; isGameWindow is in the platform
// units.
#include "game/console_input.h"
#include "game/game_input.h"

namespace kestrum {

WindowHandle findGameWindow() { return systemGameDesktop()->findGameWindow(); }

bool hasHLAE(WindowHandle window) { return systemGameDesktop()->hasHLAE(window); }

std::string gameHlaeModule() {
  auto desktop = systemGameDesktop();
  const WindowHandle window = desktop->findGameWindow();
  return window != 0 ? desktop->hlaeModulePath(window) : std::string();
}

Status sendKeys(WindowHandle window, const std::vector<keyboardInput>& records) {
  return sendKeysOn(*systemGameDesktop(), window, records);
}

Status consoleLine(WindowHandle window, const std::string& line) {
  return consoleLineOn(*systemGameDesktop(), window, line);
}

Result<WindowHandle> consoleCommands(const std::string& first, const std::string& second,
                                     const std::string& hlae, WindowHandle expected) {
  return consoleCommandsOn(*systemGameDesktop(), first, second, hlae, expected);
}

Result<WindowHandle> hlaeCommand(const std::string& line) {
  return hlaeCommandOn(*systemGameDesktop(), line);
}

}  // namespace kestrum
