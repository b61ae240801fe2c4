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

// GTK's buttons carry the program's words, in the page's language.
gtk::ChooserWords wordsOf(const std::string& title, Message accept, Language language) {
  return {title, Text(Message::DialogCancel).in(language), Text(accept).in(language)};
}

}  // namespace

Result<std::string> showFolderChooser(const std::string& title, const std::string& startFolder,
                                      Language language) {
  KESTRUM_TRY_ASSIGN(const gtk::Module* module, gtkModule());
  std::string chosen;
  return answer(module->chooseFolder(wordsOf(title, Message::DialogChoose, language), startFolder, chosen),
                std::move(chosen));
}

Result<std::string> showSaveDialog(const std::string& title, const std::string& suggestedName,
                                   const std::string& typeName, const std::string& extension,
                                   Language language) {
  KESTRUM_TRY_ASSIGN(const gtk::Module* module, gtkModule());
  std::string chosen;
  return answer(module->chooseSaveFile(wordsOf(title, Message::DialogSave, language), suggestedName,
                                       typeName, extension, chosen),
                std::move(chosen));
}

}  // namespace kestrum
