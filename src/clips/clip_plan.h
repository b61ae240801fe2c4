// The plan of a clip recording: for each starred moment of a session, in
// the report's order, the folder its clip goes to, the ticks to record and
// the player to follow, or why it cannot be recorded at all.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/records.h"
#include "base/error.h"
#include "clips/clip_reel.h"
#include "storage/session_store.h"

namespace kestrum {

// What the user asked for in the recording dialog.
struct ClipOptions {
  std::string folder;            // the output folder, absolute
  int64_t fps = 60;              // 30, 60 or 120
  std::string format = "video";  // "video" or "tga"
  // Seconds before the first kill (none: from the moment's own preview
  // start) and after the last one.
  std::optional<double> before;
  double after = 3;
  // The language of the request that starts the recording: the clips'
  // text files and the script's console lines are written in it.
  Language language = Language::Russian;
};

// One planned clip.
struct PlannedClip {
  int64_t number = 0;  // 1-based, the report's order
  std::string demoName;
  int64_t round = 0;
  std::string player;
  std::string name;        // the clip folder's name (clips/clip_names.h)
  std::string folder;      // the output folder joined with name
  std::string reportText;  // momentReport of the moment, for the text file beside the clip
  double seconds = 0;      // the clip's length in the demo's time
  std::optional<RecordingClip> clip;  // what the script records; none when it cannot be
  Text reason;             // why not, when clip is none
};

// Finds a demo file of the session's folder by its source ID: none when it
// is no longer there.
using DemoFinder = std::function<Result<std::optional<Source>>(const DemoID& demoId)>;

// The plan for every favourite of `session`. A moment whose demo file is
// gone, or whose path the console would split, gets ClipDemoNotOpened; one
// without a player to follow gets ClipCameraUnverified.
std::vector<PlannedClip> planClips(const Session& session, const ClipOptions& options,
                                   const DemoFinder& findDemo);

}  // namespace kestrum
