// What a clip recording hands the in-game recording script: the reel (the
// clips in order, the frame rate, the format and the stop file) written as
// "clip-reel.js", and the console line that loads both files and starts it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum {

inline constexpr std::string_view kReelFileName = "clip-reel.js";
inline constexpr std::string_view kStopFileName = "clips-stop";

// One clip: the demo file, the ticks to record from and to, the player
// (Steam ID as decimal text or "0", and the fallback entity slot) and the
// folder HLAE records into. Paths are as the program knows them; the reel
// writes them with forward slashes.
struct RecordingClip {
  std::string Demo;
  int64_t Start = 0;
  int64_t End = 0;
  std::string SteamID;
  int64_t Slot = 0;
  std::string Folder;
};

struct ClipReel {
  std::string Format;  // "video" (FFmpeg through HLAE) or "tga" (image frames)
  int64_t Fps = 60;    // 30, 60 or 120
  std::string Stop;    // the file whose existence ends the reel after a clip
  std::vector<RecordingClip> Clips;
};

// The text of "clip-reel.js": one statement that sets
// globalThis['cs2-kestrum/reel'] to the reel as a JSON literal, which
// JavaScript reads as it stands (the writer escapes U+2028 and U+2029).
std::string reelScript(const ClipReel& reel);

// "mirv_script_load \"<reel>\"; mirv_script_load \"<script>\"; kestrum_record".
// The caller has checked both paths with splitsConsoleLine.
std::string recordingLine(std::string_view reelPath, std::string_view scriptPath);

}  // namespace kestrum
