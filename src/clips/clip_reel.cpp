#include "clips/clip_reel.h"

#include "game/console_lines.h"
#include "json/json.h"

namespace kestrum {

template <>
struct json::Binding<recordingClip> {
  static constexpr auto fields = std::make_tuple(
      field("demo", &recordingClip::Demo),
      field("start", &recordingClip::Start),
      field("end", &recordingClip::End),
      field("steamId", &recordingClip::SteamID),
      field("slot", &recordingClip::Slot),
      field("folder", &recordingClip::Folder));
};

template <>
struct json::Binding<clipReel> {
  static constexpr auto fields = std::make_tuple(
      field("format", &clipReel::Format),
      field("fps", &clipReel::Fps),
      field("stop", &clipReel::Stop),
      field("clips", &clipReel::Clips));
};

std::string reelScript(const clipReel& reel) {
  clipReel written = reel;
  written.Stop = forwardSlashes(reel.Stop);
  for (recordingClip& clip : written.Clips) {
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
