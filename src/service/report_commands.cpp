// The editor report behind the export: its text, and saving it through the
// window's save dialog (or the stand-in App holds).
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
