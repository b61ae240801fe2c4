#include "game/recording_script.h"

#include "base/embedded_file.h"
#include "game/script_lines.h"

namespace kestrum {

// clip-recording.js, carried in the program by a build step.
std::span<const EmbeddedFile> embeddedRecordingScript();

std::string recordingScript(Language language) {
  return withScriptLines(embeddedRecordingScript().front().content, language);
}

}  // namespace kestrum
