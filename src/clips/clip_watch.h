// Following a clip recording from outside the game. HLAE gives the in-game
// script no way to write files, so the program learns what happened from
// the output folder: HLAE makes "<clip folder>\takeNNNN\" when a clip's
// recording starts, writes the game's sound there as "audio.wav" at once,
// and the stream's files into "takeNNNN\kestrum\": "video.mp4" through
// FFmpeg, or one ".tga" file per frame. Without FFmpeg, or when an overlay
// hooked into the game takes the frames, that folder stays missing or
// empty: the sound alone is no clip.
//
// A clip is recorded when its stream's files have appeared and stopped
// growing. A clip whose take never appears, while a later one's does or
// its time runs out, was left out by the script.
//
// Threading: not safe for concurrent use; the recorder calls it under its
// own mutex.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "clips/clip_plan.h"

namespace kestrum {

using WatchClock = std::chrono::steady_clock;

// The stream every clip records, as the script names it.
inline constexpr std::string_view kClipStream = "kestrum";

struct ClipTiming {
  // Files that have not grown for this long are finished.
  std::chrono::milliseconds quiet{3000};
  // How long a clip's take may take to appear after the previous clip
  // finished: the script's camera deadline (10 s, its seeks included) and
  // its recording start (5 s), with room to spare; with a demo to open
  // first, also the script's 60 s for the demo to load.
  std::chrono::milliseconds perClip{30000};
  std::chrono::milliseconds perDemo{90000};
  // A take whose stream folder is still missing or empty this long after
  // the take appeared has no video coming.
  std::chrono::milliseconds noVideo{15000};
  // An open take fails when it still grows this long past the clip's own
  // length.
  std::chrono::milliseconds overrun{60000};
};

enum class ClipState { waiting, recording, done, failed };

struct ClipStatus {
  ClipState state = ClipState::waiting;
  Text reason;          // for failed ones, once known
  std::string take;     // the take folder, once it appeared
};

class ClipWatch {
 public:
  // Notes the take folders the clips' folders already hold, so that a
  // folder recorded into before does not count. Made before the line that
  // starts the script is typed: a take that appears at once is new.
  ClipWatch(std::vector<PlannedClip> plan, ClipTiming timing, WatchClock::time_point now);

  // The demo the program itself last opened in the game (a path, "" when
  // unknown): the script does not open a demo that plays already, so a
  // first clip of that demo that never records was not a demo that failed
  // to open.
  void assumeOpen(std::string demoPath) { openDemo_ = std::move(demoPath); }

  // One look at the output folder. `windowStill` false (the game's window
  // is gone or another) fails the clip under way and all after it.
  void step(WatchClock::time_point now, bool windowStill);

  // The user asked to stop. The script sees the stop file before it opens a
  // demo or starts a clip, so what it records now ends normally and nothing
  // begins after; the rest fail with ClipStopped. The watch still runs
  // until the script's own deadlines for the clip it was at have passed:
  // only then can nothing of it reach the game any more.
  void requestStop(WatchClock::time_point now);

  bool finished() const { return current_ >= plan_.size(); }
  bool stopping() const { return stopAt_.has_value(); }
  const std::vector<PlannedClip>& plan() const { return plan_; }
  const std::vector<ClipStatus>& statuses() const { return statuses_; }
  // The clip recorded or waited for now (an index of plan()), or plan().size().
  size_t current() const { return current_; }
  int64_t recorded() const;
  // Whether the current clip's take has appeared: it is being recorded.
  bool capturing() const { return !finished() && !take_.empty(); }

 private:
  // The newest take folder of clip `index` that was not there at the start.
  std::filesystem::path newTake(size_t index) const;
  // Moves on to the next clip the script was given, failing those left
  // out. The next take is waited for from `from` on.
  void advance(WatchClock::time_point from);
  void failCurrent(const Text& reason, WatchClock::time_point from);
  void finishFailing(const Text& reason);
  // Whether the script had to open the demo of the current clip.
  bool opensDemo() const;
  // Reasons for the clips the script left out, once all is over.
  void explainLeftOut();

  std::vector<PlannedClip> plan_;
  std::vector<ClipStatus> statuses_;
  std::vector<std::set<std::string>> oldTakes_;  // per clip, take folder names seen at the start
  ClipTiming timing_;
  std::string openDemo_;
  size_t current_ = 0;
  WatchClock::time_point since_;  // when the current clip began to be waited for
  std::filesystem::path take_;    // the current clip's take, once it appeared
  WatchClock::time_point takeSeen_;  // when it appeared
  uintmax_t size_ = 0;            // its stream's size at the last look
  WatchClock::time_point grown_;  // when that size last changed
  std::optional<WatchClock::time_point> stopAt_;
};

// Whether two paths name one file as Windows compares them: letter case
// ignored, '/' and '\' alike.
bool samePath(std::string_view a, std::string_view b);

}  // namespace kestrum
