// The real service started in-process on a temporary data folder, served
// on a background thread, and a client that talks to it over loopback HTTP.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "analysis/records.h"
#include "service/started_service.h"
#include "temp_folder.h"

namespace kestrum::testing {

// An analysis that needs no real demo: two moments per demo, IDs made from
// the demo's ID ("<id>-1", "<id>-2").
inline Result<Demo> fakeAnalysis(const Source& source) {
  const std::string& id = source.ID.text();
  Demo demo;
  demo.ID = source.ID;
  demo.Name = source.Name;
  demo.Path = source.Path;
  demo.Map = "de_test";
  demo.Match = "Alpha vs Beta";
  demo.Rounds = 2;
  demo.TickRate = 64;
  demo.CacheVersion = kCacheVersion;
  for (int round = 1; round <= 2; ++round) {
    Moment moment;
    moment.ID = id + "-" + std::to_string(round);
    moment.Player = "player" + std::to_string(round);
    moment.Side = "CT";
    moment.Round = round;
    moment.Tick = 1000 * round;
    moment.PreviewTick = 1000 * round - 320;
    moment.Kills = {Frag{1000 * round, "victim", "", "AK-47", false, true},
                    Frag{1000 * round + 50, "other", "", "AK-47", false, false}};
    demo.Moments.push_back(moment);
  }
  return demo;
}

struct Reply {
  int status = 0;  // 0 when no answer came
  std::string body;
  httplib::Headers headers;

  std::string header(const std::string& name) const {
    auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
  }
};

class RunningService {
 public:
  explicit RunningService(bool browserMode = true, AnalyzeFunction analyze = fakeAnalysis,
                          std::string dataDir = {}) {
    if (dataDir.empty()) dataDir = (data_ / "data").string();
    auto started = StartedService::start(dataDir, browserMode, std::move(analyze));
    if (!started) {
      failure_ = started.error().message();
      return;
    }
    service_ = std::move(*started);
    serving_ = std::thread([this] { served_ = service_->serve(); });
  }
  ~RunningService() { close(); }

  // Closes the server and waits until serving has ended.
  void close() {
    if (!service_ || !serving_.joinable()) return;
    service_->close();
    serving_.join();
  }

  bool started() const { return service_ != nullptr; }
  const std::string& failure() const { return failure_; }
  const Status& served() const { return served_; }
  App& app() { return service_->app(); }
  StartedService& service() { return *service_; }
  int port() const { return std::stoi(service_->app().host.substr(10)); }
  const std::string& host() const { return service_->app().host; }
  const std::string& key() const { return service_->app().key; }

  // A request with the page's headers (Host, key); `headers` replace them
  // or add to them, an empty value leaves the header out.
  Reply send(const std::string& method, const std::string& path, const std::string& body = {},
             httplib::Headers headers = {}) {
    httplib::Client client("127.0.0.1", port());
    client.set_url_encode(false);
    client.set_keep_alive(false);
    httplib::Request request;
    request.method = method;
    request.path = path;
    if (!headers.contains("Host")) request.set_header("Host", host());
    if (!headers.contains("X-Kestrum-Key")) request.set_header("X-Kestrum-Key", key());
    for (const auto& [name, value] : headers) {
      if (!value.empty()) request.set_header(name, value);
    }
    if (method == "POST" || !body.empty()) {
      request.body = body;
      request.set_header("Content-Type", "application/json");
    }
    httplib::Response response;
    httplib::Error error = httplib::Error::Success;
    if (!client.send(request, response, error)) return {};
    return {response.status, response.body, response.headers};
  }

  Reply post(const std::string& path, const std::string& body) { return send("POST", path, body); }

 private:
  TempFolder data_;
  std::unique_ptr<StartedService> service_;
  std::thread serving_;
  Status served_;
  std::string failure_;
};

}  // namespace kestrum::testing
