// The exit after an update install: arranged once, 250 ms after the server
// is done with an answer that says `installing`, whether or not that answer
// reached the page; never after any other answer.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "service/app.h"
#include "service/http_server.h"

namespace kestrum::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Records the calls of the exit a test hands over.
class ExitCalls {
 public:
  void exit() {
    std::lock_guard lock(mu_);
    if (calls_++ == 0) first_ = Clock::now();
    changed_.notify_all();
  }
  // The time of the first call, if one came within `limit`.
  std::optional<Clock::time_point> firstWithin(std::chrono::milliseconds limit) {
    std::unique_lock lock(mu_);
    if (!changed_.wait_for(lock, limit, [&] { return calls_ > 0; })) return std::nullopt;
    return first_;
  }
  int calls() {
    std::lock_guard lock(mu_);
    return calls_;
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  int calls_ = 0;
  Clock::time_point first_;
};

// Holds a handler until the test lets it answer.
class HeldAnswer {
 public:
  void open() {
    std::lock_guard lock(mu_);
    open_ = true;
    changed_.notify_all();
  }
  void pass() {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [&] { return open_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  bool open_ = false;
};

struct Row {
  std::string name;
  bool installing;   // the update action answered installing true
  bool failed;       // the update action reported an error
  bool pageGone;     // the page closed its connection before the answer
  int status;        // 0: no answer reaches the page
  bool exits;
};

TEST(InstallExit, IsArrangedAfterAnInstallingAnswerWhetherOrNotItWasWritten) {
  const std::vector<Row> rows = {
      {"installing", true, false, false, 200, true},
      {"not installing", false, false, false, 200, false},
      {"an error, even beside installing", true, true, false, 400, false},
      {"installing, the page gone before the answer", true, false, true, 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto calls = std::make_shared<ExitCalls>();
    HeldAnswer answer;
    auto listening = HttpServer::listenOnLoopback([&](const GateRequest&) {
      if (row.pageGone) answer.pass();
      ApiResult result;
      result.answer.set("enabled", true);
      if (row.installing) result.answer.set("installing", true);
      if (row.failed) result.error = Error("Не удалось установить обновление.");
      return installUpdateAnswer(std::move(result), Language::Russian, [calls] { calls->exit(); });
    });
    ASSERT_TRUE(listening) << listening.error().message();
    HttpServer& server = **listening;
    std::thread serving([&] { (void)server.serve(); });

    httplib::Client client("127.0.0.1", server.port());
    if (row.pageGone) {
      // The page gives up and its socket is closed with a reset, so that
      // the server's write of the answer fails instead of filling a buffer.
      client.set_read_timeout(0, 200000);
      client.set_socket_options([](socket_t socket) {
        linger abort{};
        abort.l_onoff = 1;
        abort.l_linger = 0;
        setsockopt(socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
      });
    }
    auto reply = client.Post("/api/install-update", R"({"version":"1.2.3"})", "application/json");
    EXPECT_EQ(reply ? reply->status : 0, row.status);
    const auto done = Clock::now();
    if (row.pageGone) answer.open();

    if (row.exits) {
      auto first = calls->firstWithin(2000ms);
      EXPECT_TRUE(first) << "no exit arranged";
      if (first) {
        EXPECT_GE(*first - done, 200ms) << "the exit did not wait 250 ms";
      }
    } else {
      std::this_thread::sleep_for(600ms);
    }
    EXPECT_EQ(calls->calls(), row.exits ? 1 : 0);
    server.close();
    serving.join();
  }
}

}  // namespace
}  // namespace kestrum::testing
