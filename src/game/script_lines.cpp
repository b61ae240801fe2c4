#include "game/script_lines.h"

#include <algorithm>
#include <map>
#include <utility>

#include "json/json.h"
#include "text/text.h"

namespace kestrum {
namespace {

// Each line by the name the scripts ask for it with (say(name, ...)).
constexpr std::pair<std::string_view, Message> kScriptLines[] = {
    {"otherDemo", Message::ScriptOtherDemo},
    {"openThisDemo", Message::ScriptOpenThisDemo},
    {"badTarget", Message::ScriptBadTarget},
    {"previewNeedsHlae", Message::ScriptPreviewNeedsHlae},
    {"pov", Message::ScriptPov},
    {"cameraNotSwitched", Message::ScriptCameraNotSwitched},
    {"playerNotFound", Message::ScriptPlayerNotFound},
    {"playerInSlot", Message::ScriptPlayerInSlot},
    {"recordingNeedsHlae", Message::ScriptRecordingNeedsHlae},
    {"demoNotOpened", Message::ScriptDemoNotOpened},
    {"notStarted", Message::ScriptNotStarted},
    {"finished", Message::ScriptFinished},
    {"clipSkipped", Message::ScriptClipSkipped},
    {"demoInGame", Message::ScriptDemoInGame},
    {"recordingDone", Message::ScriptRecordingDone},
    {"recordingStopped", Message::ScriptRecordingStopped},
    {"clipOf", Message::ScriptClipOf},
    {"demoChanged", Message::ScriptDemoChanged},
    {"recordingInto", Message::ScriptRecordingInto},
    {"badReel", Message::ScriptBadReel},
};

// The lines as one JSON object, which JavaScript reads as it stands (the
// writer escapes U+2028 and U+2029).
std::string linesObject(Language language) {
  std::map<std::string, std::string> lines;
  for (const auto& [name, message] : kScriptLines) {
    lines.emplace(name, Text(message).in(language));
  }
  // Only numbers JSON cannot hold fail, and the lines have none.
  std::string object = json::encode(lines).value_or("{}\n");
  object.pop_back();
  return object;
}

}  // namespace

std::string withScriptLines(std::string_view script, Language language) {
  // The mark counts only as a line of its own: comments may name it.
  for (size_t at = 0; at < script.size();) {
    const size_t end = std::min(script.find('\n', at), script.size());
    const std::string_view line = script.substr(at, end - at);
    const size_t indent = line.find_first_not_of(' ');
    if (indent != std::string_view::npos && line.substr(indent) == kScriptLinesMark) {
      return std::string(script.substr(0, at + indent)) + "const LINES = " + linesObject(language) +
             ";" + std::string(script.substr(end));
    }
    at = end + 1;
  }
  return std::string(script);
}

}  // namespace kestrum
