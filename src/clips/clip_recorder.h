// A clip recording under way: starting it in the game, following it in the
// output folder on a thread of its own, stopping it after the current clip,
// and its progress for the page.
//
// Threading: any number of request threads may call at once. `mu` guards
// the watch and is never held while the game is typed into; the watcher
// thread waits on `wake` with its state checked under `mu`.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"
#include "game/game_control.h"
#include "service/clip_plan.h"
#include "service/clip_watch.h"

namespace kestrum {

// A copy of the recording's state for the page.
struct clipProgress {
  bool running = false;   // the watcher still follows the output folder
  bool stopping = false;  // the user asked to stop
  std::vector<plannedClip> plan;
  std::vector<clipStatus> statuses;
  size_t current = 0;     // index of plan under way while running
  int64_t recorded = 0;
  bool capturing = false;  // the current clip's take has appeared
};

class ClipRecorder {
 public:
  // dataFolder: where the recording script, the reel and the stop file go
  // (absolute). timing and poll: tests shorten them.
  explicit ClipRecorder(std::string dataFolder, clipTiming timing = {},
                        std::chrono::milliseconds poll = std::chrono::milliseconds(500));
  // Ends the watcher thread; the game is left to finish on its own.
  ~ClipRecorder();
  ClipRecorder(const ClipRecorder&) = delete;
  ClipRecorder& operator=(const ClipRecorder&) = delete;

  // Writes the recording script and the reel of the plan's recordable
  // clips, types the line that starts it (GameControl::startRecording) and
  // begins following the output folder. `game` must outlive the recording.
  // Refused while a recording runs. A plan with nothing to record is
  // finished at once, with every clip's reason.
  Status start(GameControl& game, std::vector<plannedClip> plan, const clipOptions& options);

  // Creates the stop file the script looks for between clips.
  void stop();

  clipProgress progress() const;

  // The paths the recording writes in the data folder.
  std::string scriptPath() const;
  std::string reelPath() const;
  std::string stopPath() const;

 private:
  void follow(GameControl* game);

  const std::string dataFolder_;
  const clipTiming timing_;
  const std::chrono::milliseconds poll_;

  mutable std::mutex mu_;
  std::condition_variable wake_;
  std::optional<ClipWatch> watch_;  // the last recording's, kept for its summary
  bool starting_ = false;           // a start is typing into the game
  bool closing_ = false;            // the destructor runs
  std::thread thread_;              // the watcher of the last recording
};

}  // namespace kestrum
