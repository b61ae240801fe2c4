// The system calls behind game control, as one interface: the Windows and
// Linux units implement it, and the tests drive the console sequence with a
// stand-in. Used by one caller at a time (the game lock of the commands).
#pragma once

#include <chrono>
#include <memory>
#include <span>
#include <string>

#include "game/game_input.h"
#include "game/keyboard_input.h"

namespace kestrum {

class GameDesktop {
 public:
  virtual ~GameDesktop() = default;

  // The game's visible main window (front to back, the first wins), or 0.
  virtual WindowHandle findGameWindow() = 0;
  virtual bool hasHLAE(WindowHandle window) = 0;
  // The full path HLAE's hook module was loaded from into the game behind
  // the window, or "" (not loaded, or not known to this desktop).
  virtual std::string hlaeModulePath(WindowHandle) { return {}; }
  virtual bool isMinimised(WindowHandle window) = 0;
  virtual void restore(WindowHandle window) = 0;
  // Asks for the foreground; whether it was given is seen by isForeground.
  virtual void askForeground(WindowHandle window) = 0;
  virtual bool isForeground(WindowHandle window) = 0;
  // Plays the records in one go; answers how many the system took.
  virtual std::size_t insert(std::span<const keyboardInput> records) = 0;

  virtual std::chrono::steady_clock::time_point now() = 0;
  virtual void sleep(std::chrono::milliseconds pause) = 0;
};

// The running system's desktop (the X display on Linux, opened per call; when
// there is none, a desktop without windows).
std::unique_ptr<GameDesktop> systemGameDesktop();

}  // namespace kestrum
