// Stands in for the window and the game input until the desktop shell is
// built; every operation fails with a clear message.
#include "desktop/game_input.h"
#include "desktop/window.h"

namespace kestrum {

Status launchWindow(const std::string&, const std::string&, const std::string&, const std::string&) {
  return fail("the program's window is not available in this build yet; start it with -serve");
}

Error dialogCancelled() { return Error("dialog cancelled"); }

Result<std::string> nativeDialog(const DialogOperation&) {
  return fail("native dialogs are not available in this build yet");
}

Result<std::string> chooseFolder(const std::string&) {
  return fail("native dialogs are not available in this build yet");
}

Result<std::string> chooseSaveFile(const std::string&, const std::string&, const std::string&,
                                   const std::string&) {
  return fail("native dialogs are not available in this build yet");
}

void requestWindowClose() {}

WindowHandle findGameWindow() { return 0; }
bool isGameWindow(WindowHandle) { return false; }
bool hasHLAE(WindowHandle) { return false; }

Result<WindowHandle> consoleCommands(const std::string&, const std::string&, const std::string&,
                                     WindowHandle) {
  return fail("game control is not available in this build yet");
}

}  // namespace kestrum
