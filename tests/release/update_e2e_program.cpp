// The program as the end-to-end update test runs it: the real update code
// (the check and download, the helper, the installation, the new version's
// first moments) behind the program's own flags, with the window left out.
// Its update server, key and trusted certificate come from the environment
// (test_update_settings.cpp), its version from the build of this copy
// (e2e_version.cpp). What it does goes, a line each, to the file
// KESTRUM_E2E_LOG.
//
//   -version                        prints the version
//   -update-install <target> ...    the update helper, as the program runs it
//   ... -update-cleanup / -update-ready-event
//                                   a version the helper started: what the
//                                   window does once it is open
//   -data <folder>                  the old program: checks, installs the
//                                   newer release and ends 250 ms later, as
//                                   the window closes after an install
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "base/path_rules.h"
#include "base/version.h"
#include "update/update_action.h"
#include "update/update_install.h"

namespace {

using namespace std::chrono_literals;

void note(const std::string& line) {
  const char* log = std::getenv("KESTRUM_E2E_LOG");
  if (log == nullptr) return;
  std::ofstream(kestrum::toFsPath(log), std::ios::app | std::ios::binary)
      << kestrum::appVersion << " " << line << "\n";
}

// The old program's part: the page's check, then its install request.
int checkAndInstall(const std::string& dataDir) {
  const std::optional<kestrum::updateSource> source = kestrum::configuredUpdateSource();
  std::mutex updateLock;
  bool updateStarted = false;
  const kestrum::UpdateHost host{.updates = source ? &*source : nullptr,
                                 .browserMode = false,
                                 .dataDir = dataDir,
                                 .updateLock = updateLock,
                                 .updateStarted = updateStarted};
  const kestrum::RequestContext context;
  const kestrum::UpdateReply check = kestrum::updateAction(host, context, false, "");
  if (!check.status) {
    note("check failed: " + check.status.error().message());
    return 1;
  }
  note("check available=" + check.answer.Available);
  if (check.answer.Available.empty()) return 0;
  const kestrum::UpdateReply install = kestrum::updateAction(host, context, true, check.answer.Available);
  if (!install.status) {
    note("install failed: " + install.status.error().message());
    return 1;
  }
  note(install.answer.Installing ? "install started" : "install did nothing");
  std::this_thread::sleep_for(250ms);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string target, dataDir, cleanup, readyEvent;
  std::uint64_t parent = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "-version") {
      std::printf("%s\n", kestrum::appVersion);
      return 0;
    }
    if (i + 1 == argc) break;
    const std::string value = argv[++i];
    if (flag == "-update-install") target = value;
    if (flag == "-update-parent") parent = std::strtoull(value.c_str(), nullptr, 10);
    if (flag == "-data") dataDir = value;
    if (flag == "-update-cleanup") cleanup = value;
    if (flag == "-update-ready-event") readyEvent = value;
  }
  if (!target.empty()) {
    const kestrum::Status installed = kestrum::installPreparedUpdate(target, parent, dataDir);
    note(installed ? "helper done" : "helper failed: " + installed.error().message());
    return installed ? 0 : 1;
  }
  if (!cleanup.empty() || !readyEvent.empty()) {
    // Noted before the signal, so that it comes before the helper's line.
    note("started");
    kestrum::finishInstalledUpdate(cleanup, readyEvent);
    // The staging folder is removed in the background, once the helper has
    // ended; the window would live on meanwhile.
    const std::filesystem::path folder = kestrum::toFsPath(cleanup);
    std::error_code ec;
    for (int i = 0; i < 200 && std::filesystem::exists(folder, ec); ++i) {
      std::this_thread::sleep_for(100ms);
    }
    return 0;
  }
  return checkAndInstall(dataDir);
}
