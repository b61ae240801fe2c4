// Stands in for -parse until the demo analysis and the JSON writer are part
// of the build.
#include "main/parse_mode.h"

namespace kestrum {

Result<std::string> analyzeToJSON(const std::string& path) {
  return fail("cannot analyse " + path + ": demo analysis is not available in this build yet");
}

}  // namespace kestrum
