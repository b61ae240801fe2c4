#include "game/preview_script.h"

#include "base/embedded_file.h"
#include "game/script_lines.h"

namespace kestrum {

// moment-preview.js, carried in the program by a build step.
std::span<const EmbeddedFile> embeddedPreviewScript();

std::string previewScript(Language language) {
  return withScriptLines(embeddedPreviewScript().front().content, language);
}

}  // namespace kestrum
