// Service start-up and the two ways of serving: the page in the program's
// window, or with -serve in any browser.
#include "service/service.h"

#include <sodium.h>

#include <filesystem>
#include <system_error>
#include <thread>

#include "base/hex.h"
#include "base/path_rules.h"
#include "base/standard_output.h"
#include "cleanup/demo_cleanup.h"
#include "desktop/window.h"
#include "service/data_folder.h"
#include "service/serving_log.h"
#include "service/started_service.h"
#include "update/update_source.h"

namespace kestrum {
namespace {

constexpr size_t kKeyBytes = 32;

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

}  // namespace

Result<std::unique_ptr<StartedService>> StartedService::start(const std::string& dataDir,
                                                              bool preview,
                                                              AnalyzeFunction analyze) {
  KESTRUM_TRY_ASSIGN(const std::string folder, chooseDataFolder(dataDir));
  auto app = std::make_unique<App>();
  KESTRUM_TRY_ASSIGN(app->store, newStore(toFsPath(folder)));
  if (analyze) {
    KESTRUM_TRY_ASSIGN(app->catalog, newCatalog(toFsPath(folder), std::move(analyze)));
  } else {
    KESTRUM_TRY_ASSIGN(app->catalog, newCatalog(toFsPath(folder)));
  }

  // Ready before the listener: a request may come as soon as it exists.
  app->scriptPath = absoluteScriptPath(folder);
  app->game = std::make_unique<GameControl>(app->scriptPath);
  app->cleanup = std::make_shared<demoCleanup>();

  App* shared = app.get();
  KESTRUM_TRY_ASSIGN(auto server, HttpServer::listenOnLoopback(
                                      [shared](const gateRequest& request) { return shared->handle(request); }));
  // A failure here closes the listener with `server`.
  KESTRUM_TRY_ASSIGN(app->key, randomKey());
  app->host = "127.0.0.1:" + std::to_string(server->port());
  app->preview = preview;
  app->dataDir = folder;
  if (auto source = configuredUpdateSource()) {
    app->updates = std::make_shared<const updateSource>(std::move(*source));
  }

  auto service = std::unique_ptr<StartedService>(new StartedService());
  service->app_ = std::move(app);
  service->server_ = std::move(server);
  return service;
}

Status runService(bool serve, const std::string& dataDir, const std::string& readyEvent,
                  const std::string& cleanupDir) {
  KESTRUM_TRY_ASSIGN(auto service, StartedService::start(dataDir, serve));
  if (serve) {
    KESTRUM_TRY(writeStandardOutput(service->pageAddress() + "\n"));
    Status served = service->serve();
    service->close();
    return served;
  }

  std::thread serving([&service] {
    if (Status served = service->serve(); !served) logServingFailure(served.error().message());
  });
  Status window = launchWindow(service->pageAddress(), service->dataFolder(), readyEvent, cleanupDir);
  service->close();
  serving.join();
  return window;
}

}  // namespace kestrum
