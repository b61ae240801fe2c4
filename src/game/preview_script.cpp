#include "game/preview_script.h"

#include "base/embedded_file.h"

namespace kestrum {

// moment-preview.js, carried in the program by a build step.
std::span<const EmbeddedFile> embeddedPreviewScript();

std::string_view previewScript() { return embeddedPreviewScript().front().content; }

}  // namespace kestrum
