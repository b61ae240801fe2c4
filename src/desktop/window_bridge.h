// How request threads reach the window's thread. The platform window opens
// the bridge once it exists and closes it before it is destroyed; posted
// operations wait in the bridge's queue, and the window's thread runs them
// one at a time between its own messages.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "text/language.h"

namespace kestrum {

// The window's side, all on the window's thread. `wake` is called from any
// thread after an operation was queued and must make the window's thread call
// runPostedOperations soon (a posted window message, an idle callback);
// `close` ends the window's loop.
void openWindowBridge(std::function<void()> wake, std::function<void()> close);
// Drops the operations still queued: a nativeDialog waiting for one answers
// Message::NoWindow.
void closeWindowBridge();
// Runs the queued operations in the order posted. A dialog's own message
// loop may call this again while an operation runs; the inner call returns
// at once and the outer one carries on, so operations never overlap.
void runPostedOperations();

// Queues `operation` for the window's thread; false (and nothing queued)
// when no window is open.
bool postToWindow(std::function<void()> operation);

// The platform's dialogs, each run on the window's thread with no owner
// window: the chosen path, or dialogCancelled(). Buttons the program labels
// itself are in `language`.
Result<std::string> showFolderChooser(const std::string& title, const std::string& startFolder,
                                      Language language);
Result<std::string> showSaveDialog(const std::string& title, const std::string& suggestedName,
                                   const std::string& typeName, const std::string& extension,
                                   Language language);

}  // namespace kestrum
