// The export of a session's starred moments: the report text handed to the
// page in the browser, or saved through the window's save dialog.
#include "report/editor_report.h"
#include "report/save_report.h"
#include "service/commands.h"

namespace kestrum {
ApiResult exportReport(App& app, const Session& session, Language language) {
  if (!session.Favorites || session.Favorites->empty()) {
    return commandFailed(Message::NothingStarred);
  }
  // Held also in the browser, where no dialog is shown, so an export never
  // overlaps a dialog.
  std::unique_lock dialog(app.picker, std::try_to_lock);
  if (!dialog.owns_lock()) return commandFailed(Message::DialogOpen);

  const std::string fileName = "CS2-moments-" + session.ID + ".txt";
  const std::string text = editorReport(session, language);

  ApiResult result;
  if (app.browserMode) {
    result.answer.set("filename", fileName);
    result.answer.set("text", text);
    return result;
  }
  auto saved = saveReport(fileName, text, app.shell.chooseSaveFile, language);
  if (!saved) return commandFailed(saved.error());
  result.answer.set("path", *saved);
  return result;
}

}  // namespace kestrum
