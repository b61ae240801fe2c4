// The GTK side of the Linux desktop: the window with its web view, the file
// choosers and the error box. It is a module the program loads only when it
// shows one of them, because GTK and WebKitGTK bring some 180 libraries with
// them that the service in browser mode, the command-line modes and the
// tests never use: loaded at start-up they cost a quarter of a second and
// 45 MB before the first answer.
//
// Program and module are built together by one compiler, so the table
// below passes standard library types. kInterface changes whenever the table
// does, so that a module left from an older build is refused rather than
// called wrongly.
#pragma once

#include <functional>
#include <string>

namespace kestrum::gtk {

// What the window asks of the program, each on the window's thread.
struct WindowHooks {
  // The window exists: `wake` makes its thread run the posted operations
  // soon, `close` ends its loop (both callable from any thread).
  std::function<void(std::function<void()> wake, std::function<void()> close)> opened;
  std::function<void()> runPosted;  // runs the operations posted so far
  std::function<void()> shown;      // the window is on screen with its page loading
  std::function<void()> closing;    // the window is about to be destroyed
};

// How a file chooser ended.
enum class Choice { accepted, cancelled };

// What a file chooser says: its title and its two buttons, in the language
// of the page that opened it. The module is built without the program's
// message catalogs, so the program hands it the words.
struct ChooserWords {
  std::string title;
  std::string cancel;
  std::string accept;
};

inline constexpr int kInterface = 2;

struct Module {
  int interface;  // kInterface of the module's build
  // Opens GTK on the display; false when there is none.
  bool (*open)();
  // Shows the window on the page and runs its loop until it closes.
  void (*runWindow)(const std::string& pageAddress, const std::string& profileFolder,
                    const WindowHooks& hooks);
  Choice (*chooseFolder)(const ChooserWords& words, const std::string& startFolder,
                         std::string& chosen);
  Choice (*chooseSaveFile)(const ChooserWords& words, const std::string& suggestedName,
                           const std::string& typeName, const std::string& extension,
                           std::string& chosen);
  // A modal error box titled like the window.
  void (*showErrorBox)(const std::string& message);
};

// The module's one exported symbol.
inline constexpr char kEntryName[] = "kestrum_gtk_module";
using Entry = const Module* (*)();

}  // namespace kestrum::gtk
