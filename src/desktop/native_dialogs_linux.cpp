// The file choosers on Linux live in the GTK module; the window that runs
// them has loaded it already.
#include "desktop/gtk_loader_linux.h"
#include "desktop/window.h"
#include "desktop/window_bridge.h"

namespace kestrum {
namespace {

Result<std::string> answer(gtk::Choice choice, std::string chosen) {
  if (choice == gtk::Choice::cancelled) return fail(dialogCancelled());
  return chosen;
}

}  // namespace

Result<std::string> showFolderChooser(const std::string& title, const std::string& startFolder) {
  KESTRUM_TRY_ASSIGN(const gtk::Module* module, gtkModule());
  std::string chosen;
  return answer(module->chooseFolder(title, startFolder, chosen), std::move(chosen));
}

Result<std::string> showSaveDialog(const std::string& title, const std::string& suggestedName,
                                   const std::string& typeName, const std::string& extension) {
  KESTRUM_TRY_ASSIGN(const gtk::Module* module, gtkModule());
  std::string chosen;
  return answer(module->chooseSaveFile(title, suggestedName, typeName, extension, chosen),
                std::move(chosen));
}

}  // namespace kestrum
