// Stands in for the editor report until the report unit is part of the
// build.
#include "service/commands.h"

namespace kestrum {

Result<std::string> buildEditorReport(const Session&) {
  return fail("the editor report is not available in this build yet");
}

Result<std::string> saveEditorReport(const std::string&, const std::string&) {
  return fail("saving the editor report is not available in this build yet");
}

}  // namespace kestrum
