#include "game/recording_script.h"

#include "base/embedded_file.h"

namespace kestrum {

// clip-recording.js, carried in the program by a build step.
std::span<const EmbeddedFile> embeddedRecordingScript();

std::string_view recordingScript() { return embeddedRecordingScript().front().content; }

}  // namespace kestrum
