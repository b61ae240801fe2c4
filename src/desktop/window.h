// The program's window and the native dialogs shown on its thread. Request
// threads never touch the window: they post operations to its thread.
#pragma once

#include <functional>
#include <string>

#include "base/error.h"
#include "text/language.h"

namespace kestrum {

// Opens the window on the page address and runs its message loop on the
// calling thread until the window closes. `shown`, when set, runs once on
// that thread as soon as the window shows the page (the service finishes an
// installed update there). Fails when the window cannot be created. The
// caller holds the instance lock (instance_lock.h) already.
Status launchWindow(const std::string& pageAddress, const std::string& dataDir,
                    const std::function<void()>& shown);

// One native dialog, run on the window's thread: the chosen path, or
// dialogCancelled() when the user cancelled.
using DialogOperation = std::function<Result<std::string>()>;

// The error a dialog operation returns when the user cancelled it.
Error dialogCancelled();

// Runs the operation on the window's thread and waits for it. A cancelled
// dialog answers an empty path and no error.
Result<std::string> nativeDialog(const DialogOperation& operation);

// The folder chooser, titled Message::DemoFolderChooserTitle, starting in
// startFolder when it is not empty; its title and the buttons the program
// labels itself are in `language`. An empty path when cancelled.
Result<std::string> chooseFolder(const std::string& startFolder, Language language);

// The save dialog: title, suggested file name, the file type's description
// and extension (without the dot); the buttons the program labels itself
// are in `language`. An empty path when cancelled.
Result<std::string> chooseSaveFile(const std::string& title, const std::string& suggestedName,
                                   const std::string& typeName, const std::string& extension,
                                   Language language);

// Asks the window to close from any thread; does not wait. Nothing happens
// without a window.
void requestWindowClose();

// The failure launchWindow returns when the window itself cannot be opened
// (on Windows: no WebView2 runtime that answers in time), so that the page
// may be shown in a browser instead. `message` is the error box's text.
Error windowUnavailable(Text message);
bool isWindowUnavailable(const Error& error);

// Opens `address` in the user's default browser through the system's shell;
// does not wait for the browser.
Status openInDefaultBrowser(const std::string& address);

}  // namespace kestrum
