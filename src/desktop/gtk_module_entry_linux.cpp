// The module's exported table.
#include "desktop/gtk_module_linux.h"
#include "desktop/gtk_parts_linux.h"

extern "C" __attribute__((visibility("default"))) const kestrum::gtk::Module* kestrum_gtk_module() {
  using namespace kestrum::gtk;
  static constexpr Module module{kInterface, open, runWindow, chooseFolder, chooseSaveFile, showErrorBox};
  return &module;
}
