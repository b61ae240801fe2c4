// Runs the program's window the way the service does, for the tests:
//   window_probe <page address> <data folder>   the instance lock of the data
//                                               folder, then the window; it
//                                               closes when a file named
//                                               "close" appears in the data
//                                               folder
//   window_probe -error <message>               the error box alone
// On Windows KESTRUM_PROBE_DEADLINE_MS, when set, shortens the wait for the
// WebView2 runtime.
// A failure is shown with showError and ends with exit code 1, as the
// program does.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "desktop/error_box.h"
#include "desktop/instance_lock.h"
#include "desktop/window.h"
#ifdef _WIN32
#include "desktop/window_windows.h"
#endif

#if defined(__SANITIZE_ADDRESS__)
// GTK and WebKit keep much of what they allocate until the process ends; the
// leak report at exit would be theirs, not ours.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "-error") {
    kestrum::showError(argv[2]);
    return 1;
  }
  if (argc != 3) return 2;
  const std::filesystem::path closeFile = std::filesystem::path(argv[2]) / "close";
  std::mutex mutex;
  bool done = false;
  std::thread watcher([&] {
    for (;;) {
      {
        std::lock_guard lock(mutex);
        if (done) return;
      }
      if (std::filesystem::exists(closeFile)) {
        kestrum::requestWindowClose();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
#ifdef _WIN32
  if (const char* deadline = std::getenv("KESTRUM_PROBE_DEADLINE_MS")) {
    kestrum::setWebViewDeadline(std::chrono::milliseconds(std::atoll(deadline)));
  }
#endif
  std::filesystem::create_directories(argv[2]);
  kestrum::Status status;
  auto window = kestrum::InstanceLock::forWindow();
  auto folder = window ? kestrum::InstanceLock::forDataFolder(argv[2]) : std::unexpected(window.error());
  if (!folder) {
    status = std::unexpected(folder.error());
  } else {
    status = kestrum::launchWindow(argv[1], argv[2], {});
  }
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  watcher.join();
  if (!status) {
    kestrum::showError(status.error().message());
    return 1;
  }
  return 0;
}
