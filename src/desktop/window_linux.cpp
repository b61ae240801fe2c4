// The window on Linux: the GTK window in the module (gtk_module_linux.h),
// the bridge and the caller's shown hook in between.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "desktop/gtk_loader_linux.h"
#include "desktop/window.h"
#include "desktop/window_bridge.h"
#include "desktop/window_messages.h"

namespace kestrum {
namespace {

// The web view's profile (storage and cache) lies in the data folder, so
// that -data moves it too.
constexpr char kProfileFolder[] = "WebKitGTK";

}  // namespace

Status launchWindow(const std::string& pageAddress, const std::string& dataDir,
                    const std::function<void()>& shown) {
  KESTRUM_TRY_ASSIGN(const gtk::Module* module, gtkModule());
  if (!module->open()) return fail(Message::NoDisplay);

  const gtk::WindowHooks hooks{
      .opened = openWindowBridge,
      .runPosted = runPostedOperations,
      .shown = [&] {
        if (shown) shown();
      },
      .closing = closeWindowBridge,
  };
  module->runWindow(pageAddress, (std::filesystem::path(dataDir) / kProfileFolder).string(), hooks);
  return {};
}

Status openInDefaultBrowser(const std::string& address) {
  const char* argv[] = {"xdg-open", address.c_str(), nullptr};
  pid_t child = 0;
  if (const int err = posix_spawnp(&child, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ);
      err != 0) {
    return fail(Error::system("start", "xdg-open", std::error_code(err, std::generic_category())));
  }
  // Reaped in the background: the browser may outlive the opener.
  std::thread([child] { waitpid(child, nullptr, 0); }).detach();
  return {};
}

}  // namespace kestrum
