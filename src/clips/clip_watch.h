// Following a clip recording from outside the game. HLAE gives the in-game
// script no way to write files, so the program learns what happened from
// the output folder: HLAE makes "<clip folder>\takeNNNN\<stream>\" when a
// clip's recording starts, and a clip is finished when the files there have
// stopped growing. A clip whose take never appears, while a later one's
// does or its time runs out, was left out by the script.
//
// Threading: not safe for concurrent use; the recorder calls it under its
// own mutex.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "service/clip_plan.h"

namespace kestrum {

using WatchClock = std::chrono::steady_clock;

struct clipTiming {
  // Files that have not grown for this long are finished.
  std::chrono::milliseconds quiet{3000};
  // How long a clip's take may take to appear after the previous clip
  // finished: the script's camera deadline (10 s) and recording start
  // (5 s), with room to spare; more when its demo must be opened first (the
  // script waits 60 s for a demo to load).
  std::chrono::milliseconds perClip{30000};
  std::chrono::milliseconds perDemo{70000};
  // After a stop, how long the clip waited for may still begin: the script
  // may have started it just before it saw the stop file.
  std::chrono::milliseconds afterStop{5000};
};

enum class clipState { waiting, recording, done, failed };

struct clipStatus {
  clipState state = clipState::waiting;
  std::string reason;  // for failed ones, once known
};

class ClipWatch {
 public:
  // Notes the take folders the clips' folders already hold, so that a
  // folder recorded into before does not count.
  ClipWatch(std::vector<plannedClip> plan, clipTiming timing, WatchClock::time_point now);

  // One look at the output folder. `windowStill` false (the game's window
  // is gone or another) fails the clip under way and all after it.
  void step(WatchClock::time_point now, bool windowStill);

  // The user asked to stop: the clip being recorded ends normally, the
  // rest are left out with kClipStopped.
  void requestStop(WatchClock::time_point now);

  bool finished() const { return current_ >= plan_.size(); }
  bool stopping() const { return stopAt_.has_value(); }
  const std::vector<plannedClip>& plan() const { return plan_; }
  const std::vector<clipStatus>& statuses() const { return statuses_; }
  // The clip recorded or waited for now (an index of plan()), or plan().size().
  size_t current() const { return current_; }
  int64_t recorded() const;
  // Whether the current clip's take has appeared: it is being recorded.
  bool capturing() const { return !finished() && !take_.empty(); }

 private:
  // The newest take folder of clip `index` that was not there at the start.
  std::filesystem::path newTake(size_t index) const;
  // Moves on to the next clip the script was given, failing those left out.
  void advance(WatchClock::time_point now);
  void finishFailing(std::string_view reason);
  // Reasons for the clips the script left out, once all is over.
  void explainLeftOut();

  std::vector<plannedClip> plan_;
  std::vector<clipStatus> statuses_;
  std::vector<std::set<std::string>> oldTakes_;  // per clip, take folder names seen at the start
  clipTiming timing_;
  size_t current_ = 0;
  WatchClock::time_point since_;  // when the current clip began to be waited for
  std::filesystem::path take_;    // the current clip's take, once it appeared
  uintmax_t size_ = 0;            // its files' size at the last look
  WatchClock::time_point grown_;  // when that size last changed
  std::optional<WatchClock::time_point> stopAt_;
};

}  // namespace kestrum
