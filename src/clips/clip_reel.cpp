#include "clips/clip_reel.h"

#include "game/console_lines.h"
#include "json/json.h"

namespace kestrum {

template <>
struct json::Binding<RecordingClip> {
  static constexpr auto fields = std::make_tuple(
      field("demo", &RecordingClip::Demo),
      field("start", &RecordingClip::Start),
      field("end", &RecordingClip::End),
      field("steamId", &RecordingClip::SteamID),
      field("slot", &RecordingClip::Slot),
      field("folder", &RecordingClip::Folder));
};

template <>
struct json::Binding<ClipReel> {
  static constexpr auto fields = std::make_tuple(
      field("format", &ClipReel::Format),
      field("fps", &ClipReel::Fps),
      field("stop", &ClipReel::Stop),
      field("clips", &ClipReel::Clips));
};

std::string reelScript(const ClipReel& reel) {
  ClipReel written = reel;
  written.Stop = forwardSlashes(reel.Stop);
  for (RecordingClip& clip : written.Clips) {
    clip.Demo = forwardSlashes(clip.Demo);
    clip.Folder = forwardSlashes(clip.Folder);
  }
  // Only numbers JSON cannot hold fail, and the reel has none.
  std::string literal = json::encode(written).value_or("null\n");
  literal.pop_back();
  return "globalThis['cs2-kestrum/reel'] = " + literal + ";\n";
}

std::string recordingLine(std::string_view reelPath, std::string_view scriptPath) {
  return "mirv_script_load \"" + forwardSlashes(reelPath) + "\"; mirv_script_load \"" +
         forwardSlashes(scriptPath) + "\"; kestrum_record";
}

}  // namespace kestrum
