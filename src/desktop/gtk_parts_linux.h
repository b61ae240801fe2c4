// The module's functions, gathered into its table by gtk_module_entry_linux.cpp.
#pragma once

#include <string>

#include "desktop/gtk_module_linux.h"

namespace kestrum::gtk {

bool open();
void runWindow(const std::string& pageAddress, const std::string& profileFolder,
               const WindowHooks& hooks);
Choice chooseFolder(const ChooserWords& words, const std::string& startFolder, std::string& chosen);
Choice chooseSaveFile(const ChooserWords& words, const std::string& suggestedName,
                      const std::string& typeName, const std::string& extension, std::string& chosen);
void showErrorBox(const std::string& message);

}  // namespace kestrum::gtk
