// The service after start-up: the application object with its listening
// server, ready to serve. runService drives it; tests start it in-process.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "desktop/instance_lock.h"
#include "service/app.h"
#include "service/http_server.h"
#include "storage/catalog.h"

namespace kestrum {

class StartedService {
 public:
  // Start-up in its order: the data folder (`dataDir`, or the default one,
  // made when missing), its instance lock (desktop/instance_lock.h; the
  // window's own is runService's), the session store, the catalog
  // (running `analyze`, or the real analysis when empty), the listener on
  // 127.0.0.1, the key from the secure random source, the script path, the
  // update source and the App. `browserMode` is true with -serve. The first
  // failure is returned unchanged; a copy refused by the lock has opened
  // nothing of the folder.
  static Result<std::unique_ptr<StartedService>> start(const std::string& dataDir, bool browserMode,
                                                       AnalyzeFunction analyze = {});

  // The browser mode over what `earlier` opened, when its window could not
  // open: the same lock, sessions and catalog (its cache upkeep already
  // runs), a new listener and key. `earlier` is closed and no longer
  // served, but may still have handlers running.
  static Result<std::unique_ptr<StartedService>> startInBrowser(const StartedService& earlier);

  App& app() { return *app_; }
  // The folder start-up chose, as chosen (not made absolute).
  const std::string& dataFolder() const { return app_->dataDir; }
  // "http://" + host + "/#" + key.
  std::string pageAddress() const { return "http://" + app_->host + "/#" + app_->key; }

  // Serves until close(); see HttpServer::serve and HttpServer::close.
  Status serve() { return server_->serve(); }
  // Also stops the real analyses under way, and any started later: a
  // parse ends at its next demo command, and its demo gets no cache file.
  // Analyses handed in to start() are theirs to end.
  void close() {
    stopAnalyses_->store(true);
    server_->close();
  }

 private:
  StartedService() = default;
  // The listener, the key and the rest of the App around a store and a
  // catalog already opened.
  static Result<std::unique_ptr<StartedService>> serveOver(std::unique_ptr<App> app, bool browserMode,
                                                           std::shared_ptr<InstanceLock> lock);

  std::shared_ptr<InstanceLock> lock_;  // held for as long as any App uses the folder
  std::unique_ptr<App> app_;
  std::unique_ptr<HttpServer> server_;
  // Read by every real analysis between demo commands; shared with them,
  // as a request may still run one when the service is gone.
  std::shared_ptr<std::atomic<bool>> stopAnalyses_;
};

// Window mode after start-up: serves on a background thread while `window`
// runs on the calling thread, then closes the server at once and returns
// `window`'s result without waiting for requests still in a handler (see
// runService in service.h for why that is safe). `service` is never
// destroyed: those handlers use it until the process ends. A window that
// could not be opened offers the browser instead, as runService says.
Status serveWhileWindowIsOpen(std::unique_ptr<StartedService> service,
                              const std::function<Status(StartedService&)>& window);

}  // namespace kestrum
