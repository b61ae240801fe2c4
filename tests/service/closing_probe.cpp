// The program's window mode with a stand-in window that closes while
// requests are in flight: an analysis that holds its slot for 20 seconds
// and a client that keeps starring a moment. Prints when the window closed
// (milliseconds since the epoch) and how long closing took, then returns
// from main like the program. Arguments: the data folder, the demo folder
// (holding quick.dem and slow.dem).
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "held_analysis.h"
#include "json/json_writer.h"
#include "library/sources.h"
#include "service/started_service.h"

namespace kestrum::testing {
namespace {

using namespace std::chrono_literals;

// Counts the stars answered until the first request that failed.
class StarCount {
 public:
  void answered() {
    std::lock_guard lock(mu_);
    ++answered_;
    changed_.notify_all();
  }
  bool waitFor(int count) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, 20s, [&] { return answered_ >= count; });
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  int answered_ = 0;
};

httplib::Headers pageHeaders(App& app) {
  return {{"Host", app.host}, {"X-Kestrum-Key", app.key}};
}

int probe(const std::string& dataDir, const std::string& demoDir) {
  auto analysis = std::make_shared<HeldAnalysis>(20000ms);
  auto started = StartedService::start(dataDir, false,
                                       [analysis](const Source& source) { return (*analysis)(source); });
  if (!started) {
    std::fprintf(stderr, "start: %s\n", started.error().message().c_str());
    return 3;
  }
  auto sources = listSources(demoDir);
  if (!sources || sources->size() != 2) {
    std::fprintf(stderr, "the demo folder must hold quick.dem and slow.dem\n");
    return 3;
  }
  std::string quick, slow;
  for (const Source& source : *sources) (source.Name == "slow.dem" ? slow : quick) = source.ID.text();

  std::vector<std::thread> clients;
  StarCount stars;
  std::chrono::system_clock::time_point closedAt;
  const Status shown = serveWhileWindowIsOpen(std::move(*started), [&](StartedService& service) -> Status {
    App& app = service.app();
    const int port = std::stoi(app.host.substr(app.host.find(':') + 1));
    auto post = [&app, port](httplib::Client& client, const std::string& path, const std::string& body) {
      auto reply = client.Post(path, pageHeaders(app), body, "application/json");
      return reply ? reply->status : 0;
    };
    httplib::Client setup("127.0.0.1", port);
    std::string folder;
    json::appendString(folder, demoDir);
    if (post(setup, "/api/session", R"({"id":""})") != 200 ||
        post(setup, "/api/folder", R"({"session":"0001","folder":)" + folder + "}") != 200 ||
        post(setup, "/api/analyze", R"({"session":"0001","demo":")" + quick + "\"}") != 200) {
      return fail("the session could not be set up");
    }
    // The clients outlive this stand-in window: they hold their own copies.
    clients.emplace_back([post, port, &slow] {
      httplib::Client client("127.0.0.1", port);
      post(client, "/api/analyze", R"({"session":"0001","demo":")" + slow + "\"}");
    });
    clients.emplace_back([post, port, &quick, &stars] {
      httplib::Client client("127.0.0.1", port);
      const std::string star = R"({"session":"0001","demo":")" + quick + R"(","moment":")" + quick + "-1";
      for (bool selected = true;; selected = !selected) {
        if (post(client, "/api/favorite", star + R"(","selected":)" + (selected ? "true}" : "false}")) != 200) break;
        stars.answered();
      }
    });
    analysis->waitUntilHeld();
    if (!stars.waitFor(3)) return fail("the stars were not answered");
    closedAt = std::chrono::system_clock::now();
    return {};
  });
  const auto closing = std::chrono::system_clock::now() - closedAt;
  for (auto& client : clients) client.join();
  if (!shown) {
    std::fprintf(stderr, "window: %s\n", shown.error().message().c_str());
    return 1;
  }
  const auto epochMs = std::chrono::duration_cast<std::chrono::milliseconds>(closedAt.time_since_epoch());
  std::printf("window closed at %lld\nclosing took %lld ms\n", static_cast<long long>(epochMs.count()),
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(closing).count()));
  std::fflush(stdout);
  return 0;
}

}  // namespace
}  // namespace kestrum::testing

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: closing_probe <data folder> <demo folder>\n");
    return 2;
  }
  return kestrum::testing::probe(argv[1], argv[2]);
}
