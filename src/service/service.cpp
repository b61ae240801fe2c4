// Service start-up and the two ways of serving: the page in the program's
// window, or with -serve in any browser.
#include "service/service.h"

#include <sodium.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "analysis/analysis.h"
#include "base/hex.h"
#include "base/path_rules.h"
#include "cleanup/demo_cleanup.h"
#include "desktop/error_box.h"
#include "desktop/instance_lock.h"
#include "desktop/window.h"
#include "json/json_file.h"
#include "platform/standard_output.h"
#include "platform/system_language.h"
#include "service/data_folder.h"
#include "service/serving_log.h"
#include "service/started_service.h"
#include "update/update_install.h"
#include "update/update_source.h"
#include "update/update_staging.h"

namespace kestrum {
namespace {

constexpr size_t kKeyBytes = 32;

// The cache's first sweep waits this long, so that the page's first
// listing and analyses have the disk and the processor to themselves.
constexpr std::chrono::seconds kCacheUpkeepDelay{10};

Result<std::string> randomKey() {
  if (sodium_init() < 0) return fail("the system's secure random source is not available");
  unsigned char bytes[kKeyBytes];
  randombytes_buf(bytes, sizeof bytes);
  return encodeHex(bytes);
}

std::string absoluteScriptPath(const std::string& dataFolder) {
  const std::string script = joinPath(dataFolder, "moment-preview.js");
  std::error_code error;
  auto absolute = std::filesystem::absolute(toFsPath(script), error);
  return error ? script : fromFsPath(absolute);
}

// Never destroyed: a request still in a handler when the window closed goes
// on using the App until the process ends. Held here rather than dropped, so
// that a leak checker sees it as reachable.
void keepUntilExit(std::unique_ptr<StartedService> service) {
  static std::mutex& mu = *new std::mutex;
  static auto& kept = *new std::vector<StartedService*>;
  std::lock_guard lock(mu);
  kept.push_back(service.release());
}

// The browser mode taken when the window could not be opened and the user
// chose the browser: opens the page address in the default browser instead
// of printing it, and serves until serving fails.
Status serveInDefaultBrowser(std::unique_ptr<StartedService> service) {
  KESTRUM_TRY(openInDefaultBrowser(service->pageAddress()));
  Status served = service->serve();
  service->close();
  return served;
}

}  // namespace

Result<std::unique_ptr<StartedService>> StartedService::start(const std::string& dataDir,
                                                              bool browserMode,
                                                              AnalyzeFunction analyze) {
  KESTRUM_TRY_ASSIGN(const std::string folder, chooseDataFolder(dataDir));
  // The lock before anything of the folder is opened: a copy it refuses
  // reads no sessions and sweeps no cache while its error box waits.
  KESTRUM_TRY(makePrivateDir(toFsPath(folder)));
  KESTRUM_TRY_ASSIGN(std::shared_ptr<InstanceLock> lock, InstanceLock::forDataFolder(folder));
  auto app = std::make_unique<App>();
  app->dataDir = folder;
  KESTRUM_TRY_ASSIGN(app->store, newStore(toFsPath(folder)));
  auto stopAnalyses = std::make_shared<std::atomic<bool>>(false);
  if (!analyze) {
    analyze = [stopAnalyses](const Source& source) { return analyzeDemo(source, stopAnalyses.get()); };
  }
  KESTRUM_TRY_ASSIGN(app->catalog, newCatalog(toFsPath(folder), std::move(analyze)));
  KESTRUM_TRY_ASSIGN(auto service, serveOver(std::move(app), browserMode, std::move(lock)));
  service->stopAnalyses_ = std::move(stopAnalyses);
  service->app_->catalog->startCacheUpkeep(kCacheUpkeepDelay);
  // Staging folders of updates that ended without removing them.
  startLeftoverSweep();
  return service;
}

Result<std::unique_ptr<StartedService>> StartedService::startInBrowser(const StartedService& earlier) {
  auto app = std::make_unique<App>();
  app->dataDir = earlier.app_->dataDir;
  app->store = earlier.app_->store;
  app->catalog = earlier.app_->catalog;
  KESTRUM_TRY_ASSIGN(auto service, serveOver(std::move(app), true, earlier.lock_));
  // The catalog's analyses read the same flag, which closing the window
  // raised: the browser serves them again.
  earlier.stopAnalyses_->store(false);
  service->stopAnalyses_ = earlier.stopAnalyses_;
  return service;
}

Result<std::unique_ptr<StartedService>> StartedService::serveOver(std::unique_ptr<App> app, bool browserMode,
                                                                  std::shared_ptr<InstanceLock> lock) {
  // Ready before the listener: a request may come as soon as it exists.
  app->scriptPath = absoluteScriptPath(app->dataDir);
  app->game = std::make_unique<GameControl>(app->scriptPath);
  app->clips = std::make_unique<ClipRecorder>(
      fromFsPath(toFsPath(app->scriptPath).parent_path()));
  app->cleanup = std::make_shared<demoCleanup>();
  app->shell = Shell{
      .chooseFolder = &chooseFolder,
      .chooseSaveFile = &chooseSaveFile,
      .requestClose = &requestWindowClose,
  };

  App* shared = app.get();
  KESTRUM_TRY_ASSIGN(auto server, HttpServer::listenOnLoopback(
                                      [shared](const GateRequest& request) { return shared->handle(request); }));
  // A failure here closes the listener with `server`.
  KESTRUM_TRY_ASSIGN(app->key, randomKey());
  app->host = "127.0.0.1:" + std::to_string(server->port());
  app->browserMode = browserMode;
  if (auto source = configuredUpdateSource()) {
    app->updates = std::make_shared<const updateSource>(std::move(*source));
  }

  auto service = std::unique_ptr<StartedService>(new StartedService());
  service->lock_ = std::move(lock);
  service->app_ = std::move(app);
  service->server_ = std::move(server);
  return service;
}

Status serveWhileWindowIsOpen(std::unique_ptr<StartedService> service,
                              const std::function<Status(StartedService&)>& window) {
  StartedService& started = *service;
  // Kept before serving begins, so that nothing of it is ever destroyed.
  keepUntilExit(std::move(service));
  std::thread serving([&started] {
    if (Status served = started.serve(); !served) logServingFailure(served.error().message());
  });
  Status shown = window(started);
  started.close();
  serving.join();
  if (!shown && isWindowUnavailable(shown.error())) {
    // The error box itself offers the browser instead of the window; the
    // page is then served from the same data folder, still locked. Declined,
    // the error has been shown.
    const Language language = systemLanguage();
    if (!offerBrowserInstead(shown.error().message(language), language)) return shown;
    KESTRUM_TRY_ASSIGN(auto browser, StartedService::startInBrowser(started));
    return serveInDefaultBrowser(std::move(browser));
  }
  return shown;
}

Status runService(bool serve, const std::string& dataDir, const std::string& readyEvent,
                  const std::string& cleanupDir) {
  // One window per Windows session: taken before the data folder's lock, so
  // that a second window is refused before it opens anything. Held until
  // the window has closed, or the browser taken instead has stopped serving.
  std::unique_ptr<InstanceLock> window;
  if (!serve) {
    KESTRUM_TRY_ASSIGN(window, InstanceLock::forWindow());
  }
  KESTRUM_TRY_ASSIGN(auto service, StartedService::start(dataDir, serve));
  if (serve) {
    KESTRUM_TRY(writeStandardOutput(service->pageAddress() + "\n"));
    Status served = service->serve();
    service->close();
    return served;
  }
  return serveWhileWindowIsOpen(std::move(service), [&](StartedService& started) {
    // The update's last step waits for the window to show the page.
    return launchWindow(started.pageAddress(), started.dataFolder(),
                        [&] { finishInstalledUpdate(cleanupDir, readyEvent); });
  });
}

}  // namespace kestrum
