// The editor report of a session and its saving through the save dialog.
#include "report/editor_report.h"
#include "report/save_report.h"
#include "service/commands.h"

namespace kestrum {

Result<std::string> buildEditorReport(const Session& session) { return editorReport(session); }

Result<std::string> saveEditorReport(App& app, const std::string& fileName,
                                     const std::string& text) {
  return saveReport(fileName, text, app.saveDialog);
}

}  // namespace kestrum
