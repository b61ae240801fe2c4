// A clip recording under way: starting it in the game, following it in the
// output folder on a thread of its own, stopping it after the current clip,
// making each recorded clip's file and the reel, and its progress for the
// page.
//
// Threading: any number of request threads may call at once. `mu` guards
// the watch and the outputs and is never held while the game is typed
// into or FFmpeg runs; the watcher thread waits on `wake` with its state
// checked under `mu`.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"
#include "clips/clip_plan.h"
#include "clips/clip_watch.h"
#include "game/game_control.h"

namespace kestrum {

// What the recorder needs from the system; tests replace them.
struct ClipTools {
  // Where the running game loaded HLAE's hook module from ("" for none).
  std::function<std::string()> hookModule;
  // The FFmpeg that makes the clip files and the reel. Empty: on Windows
  // the one HLAE records with, on Linux the system's "ffmpeg".
  std::string ffmpeg;
  std::chrono::milliseconds ffmpegLimit{std::chrono::minutes(5)};
  // Opens a folder in the system's file manager.
  std::function<Status(const std::string&)> openFolder;
};

// The default tools: the running game's HLAE and the platform's folder
// opener.
ClipTools systemClipTools();

// What a recorded clip left in the output folder.
struct ClipOutput {
  std::string file;     // the clip file, or for frames the take folder
  std::string text;     // the moment's report lines beside it
  Text problem;         // why the clip file was not made (the take stays)
};

// A copy of the recording's state for the page.
struct ClipProgress {
  bool running = false;   // the recording or its clip files are still under way
  bool stopping = false;  // the user asked to stop
  std::vector<PlannedClip> plan;
  std::vector<ClipStatus> statuses;
  std::vector<ClipOutput> outputs;  // per clip of plan
  size_t current = 0;     // index of plan under way while running
  int64_t recorded = 0;
  bool capturing = false;  // the current clip's take has appeared
  std::string folder;      // the output folder
};

class ClipRecorder {
 public:
  // dataFolder: where the recording script, the reel and the stop file go
  // (absolute). timing and poll: tests shorten them.
  explicit ClipRecorder(std::string dataFolder, ClipTiming timing = {},
                        std::chrono::milliseconds poll = std::chrono::milliseconds(500),
                        ClipTools tools = systemClipTools());
  // Ends the watcher thread; the game is left to finish on its own.
  ~ClipRecorder();
  ClipRecorder(const ClipRecorder&) = delete;
  ClipRecorder& operator=(const ClipRecorder&) = delete;

  // Writes the recording script (its console lines in options.language)
  // and the reel of the plan's recordable clips, types the line that
  // starts it (GameControl::startRecording) and
  // begins following the output folder. `game` must outlive the recording.
  // Refused while a recording runs, and for "video" when the FFmpeg HLAE
  // would run is missing. A plan with nothing to record is finished at
  // once, with every clip's reason.
  Status start(GameControl& game, std::vector<PlannedClip> plan, const ClipOptions& options,
               const std::string& session);

  // Creates the stop file the script looks for between clips, and ends an
  // FFmpeg run under way. The file stays until the next recording starts.
  void stop();

  ClipProgress progress() const;

  // Joins the clip files of the last recording of `session`, in the
  // report's order, into the reel file named by ReelFileName in
  // `language` ("Session <session> — reel.mp4") in its output folder.
  // Answers the reel's path.
  Result<std::string> makeReel(const std::string& session, Language language);

  // Opens the last recording's output folder in the file manager.
  Status openOutputFolder();

  // The paths the recording writes in the data folder.
  std::string scriptPath() const;
  std::string reelPath() const;
  std::string stopPath() const;

 private:
  void follow(GameControl* game);
  // The clip file (or the frames kept) and the text of a finished clip.
  ClipOutput finishClip(const PlannedClip& clip, const std::string& take) const;
  std::string mediaTool() const;
  bool stopAsked() const;
  // Whether a recorded clip's file is still to be made; under mu_.
  bool mediaLeft() const;

  const std::string dataFolder_;
  const ClipTiming timing_;
  const std::chrono::milliseconds poll_;
  const ClipTools tools_;

  mutable std::mutex mu_;
  std::condition_variable wake_;
  std::optional<ClipWatch> watch_;  // the last recording's, kept for its summary
  std::vector<ClipOutput> outputs_;  // per clip of the watch's plan
  std::vector<bool> handled_;        // per clip: its output is made or being made
  ClipOptions options_;              // the last recording's
  std::string session_;              // the session it recorded
  std::string hlaeFfmpeg_;           // the FFmpeg HLAE records with, when known
  bool starting_ = false;            // a start is typing into the game
  bool gameFreed_ = true;            // the last recording has given the game back
  bool making_ = false;              // the watcher makes a clip file now
  bool reeling_ = false;             // a reel is being made
  bool stopMedia_ = false;           // the page's stop ends FFmpeg runs
  bool closing_ = false;             // the destructor runs
  std::thread thread_;               // the watcher of the last recording
};

}  // namespace kestrum
