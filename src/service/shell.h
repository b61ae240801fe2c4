// What the service asks of the shell it runs in: the native dialogs and the
// closing of the window. App owns one; the service fills it with the
// program's window (desktop/window.h), tests put stand-ins in its members.
#pragma once

#include <functional>
#include <string>

#include "base/error.h"
#include "report/save_report.h"

namespace kestrum {

struct Shell {
  // The folder chooser, starting in `startFolder` when it is not empty and
  // speaking `language`: the chosen folder, or an empty path when the user
  // cancelled.
  std::function<Result<std::string>(const std::string& startFolder, Language language)> chooseFolder;
  // The save dialog (report/save_report.h): the chosen path, or an empty one
  // when the user cancelled.
  SaveDialog chooseSaveFile;
  // Asks the window to close, from any thread, without waiting; the program
  // then exits normally. Does nothing without a window.
  std::function<void()> requestClose;
};

}  // namespace kestrum
