// Opening demos and playing moments in a running CS2: the console lines,
// the choice between the plain route and the HLAE route, and the record of
// which demo was last sent to which game window.
//
// Threading: any number of request threads may call at once. `game` makes
// every command exclusive and is only ever tried, never waited for: a
// command that finds it taken is refused at once. `loaded` and `gameWindow`
// are read and written only while `game` is held.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/records.h"
#include "base/error.h"
#include "game/game_input.h"

namespace kestrum {

// Types the lines into the game; consoleCommands of game_input.h in the
// program, a stand-in in tests.
using ConsoleInput = std::function<Result<WindowHandle>(
    const std::string& first, const std::string& second, const std::string& hlae,
    WindowHandle expected)>;

// Types one line with HLAE loaded; hlaeCommand of game_input.h in the
// program, a stand-in in tests.
using HlaeInput = std::function<Result<WindowHandle>(const std::string& line)>;
// The game's window now, or 0; findGameWindow in the program.
using WindowFinder = std::function<WindowHandle()>;

// A file written for the game before a command that loads it.
struct GameFile {
  std::string path;
  std::string_view content;
};

// The outcome of a game command. On success the API answers {"ok": true}.
// A failure after the game lock was taken carries the plain console text
// (two lines joined by a line feed when playing) for typing by hand;
// refusals before that carry none.
struct GameOutcome {
  Status status;
  std::optional<std::string> command;
  // startRecording: the demo file the program last opened or played in
  // this game, "" when none is known.
  std::string lastDemo;
};

class GameControl {
 public:
  // scriptPath: the absolute path of "moment-preview.js" in the data folder.
  explicit GameControl(std::string scriptPath, ConsoleInput input = consoleCommands,
                       HlaeInput hlae = hlaeCommand, WindowFinder finder = findGameWindow);

  // Sends the open line of the demo alone; the demo need not be analysed.
  GameOutcome openDemo(const Source& demo);

  // Sends the lines that jump to the moment and follow its player: the seek
  // and spectate lines, or with HLAE loaded the line that runs the preview
  // script, whose console lines are in `language`. Needs the demo to have
  // been opened (or played) last, in the same game window.
  GameOutcome playMoment(const Source& demo, const Moment& moment,
                         Language language = Language::Russian);

  // Sends one command: `second` empty for an open, `hlae` empty when there
  // is no script route (else the preview script is written first, its
  // console lines in `language`). Records demoId and the window as loaded
  // only after a successful send.
  GameOutcome sendToGame(const DemoID& demoId, const std::string& first,
                         const std::string& second, const std::string& hlae,
                         std::string_view demoPath = {}, Language language = Language::Russian);

  // Writes the files (the recording script and its reel) and types `line`
  // with HLAE loaded (refused with the console input's message without it,
  // and with GameBusy or RecordingUnderWay while another command or
  // recording runs). On success the game counts as recording until
  // endRecording: every other command is refused, and the demo last opened
  // is forgotten, as the recording opens demos of its own (the outcome
  // names it in lastDemo). A failure carries no console text: a recording
  // cannot be typed by hand.
  GameOutcome startRecording(const std::vector<GameFile>& files, const std::string& line);

  // Whether the game's window is still the one the recording was started
  // in. True when another thread holds the game lock at that moment: the
  // next call looks again.
  bool recordingWindowStill();

  // The recording is over: commands are taken again.
  void endRecording();

  const std::string& scriptPath() const { return scriptPath_; }

 private:
  std::mutex game_;
  bool recording_ = false;       // between startRecording and endRecording
  DemoID loaded_;                // the demo last sent successfully
  std::string loadedPath_;       // its file, for a recording that starts in it
  WindowHandle gameWindow_ = 0;  // the window that received it
  const std::string scriptPath_;
  const ConsoleInput input_;
  const HlaeInput hlae_;
  const WindowFinder finder_;
};

}  // namespace kestrum
