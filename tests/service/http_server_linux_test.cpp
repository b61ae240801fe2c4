// The HTTP server against clients that hold connections or send what the
// page never does: the cap on open connections, idling and the requests a
// connection may carry, oversized headers, compressed bodies, and a
// connection for which no thread can be started. A plain handler stands in
// for the gate, counting what reaches it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "raw_connection_linux.h"
#include "service/http_server.h"

namespace kestrum::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A server on loopback whose handler answers "ok", except that requests for
// "/hold" wait in the handler until release().
class Server {
 public:
  explicit Server(HttpServer::Limits limits = {}) {
    auto server = HttpServer::listenOnLoopback(
        [this](const GateRequest& request) {
          std::unique_lock lock(mu_);
          ++handled_;
          if (request.path == "/hold") {
            ++held_;
            changed_.notify_all();
            changed_.wait(lock, [&] { return released_; });
            --held_;
          }
          return GateAnswer{.status = 200, .contentType = "text/plain", .body = "ok"};
        },
        std::move(limits));
    if (!server) return;
    server_ = std::move(*server);
    serving_ = std::thread([this] { served_ = server_->serve(); });
  }
  ~Server() {
    release();
    if (!server_) return;
    server_->close();
    serving_.join();
    server_.reset();  // waits for every connection's thread
  }

  bool started() const { return server_ != nullptr; }
  int port() const { return server_->port(); }
  int handled() {
    std::lock_guard lock(mu_);
    return handled_;
  }
  bool waitUntilHeld(int count) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, 5s, [&] { return held_ == count; });
  }
  void release() {
    std::lock_guard lock(mu_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::unique_ptr<HttpServer> server_;
  std::thread serving_;
  Status served_;
  std::mutex mu_;
  std::condition_variable changed_;
  int handled_ = 0;
  int held_ = 0;
  bool released_ = false;
};

std::string get(const std::string& path = "/") { return "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n"; }

bool answered(const std::string& reply) { return reply.rfind("HTTP/1.1 200 OK\r\n", 0) == 0; }

size_t threadsOfThisProcess() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// How many of `connections` the server has closed by now.
size_t closedBy(std::vector<std::unique_ptr<RawConnection>>& connections) {
  size_t closed = 0;
  for (auto& connection : connections) closed += connection->closedWithin(0) ? 1 : 0;
  return closed;
}

TEST(HttpServerConnections, ThreeHundredIdleClientsLeaveRoomForAFreshRequest) {
  Server server;
  ASSERT_TRUE(server.started());
  const size_t before = threadsOfThisProcess();
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 300; ++i) {
    idle.push_back(std::make_unique<RawConnection>(server.port()));
    ASSERT_TRUE(idle.back()->connected());
  }
  // Each connection beyond the 64th takes the place of the one idle
  // longest, so all but the last 64 are closed.
  size_t closed = 0;
  for (auto deadline = Clock::now() + 3s; Clock::now() < deadline && closed < 236;) {
    closed = closedBy(idle);
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(closed, 236u);
  EXPECT_LE(threadsOfThisProcess(), before + 64);

  RawConnection fresh(server.port());
  const auto start = Clock::now();
  ASSERT_TRUE(fresh.send(get()));
  bool gone = false;
  EXPECT_TRUE(answered(fresh.receive(1000, gone)));
  EXPECT_LT(Clock::now() - start, 500ms);
  EXPECT_LE(threadsOfThisProcess(), before + 64);
}

TEST(HttpServerConnections, BeyondTheCapTheIdleOneGoesElseTheNewOne) {
  Server server(HttpServer::Limits{.connections = 3});
  ASSERT_TRUE(server.started());
  std::vector<std::unique_ptr<RawConnection>> busy;
  for (int i = 0; i < 2; ++i) {
    busy.push_back(std::make_unique<RawConnection>(server.port()));
    ASSERT_TRUE(busy.back()->send(get("/hold")));
  }
  ASSERT_TRUE(server.waitUntilHeld(2));
  RawConnection idle(server.port());
  bool closed = false;
  ASSERT_TRUE(idle.send(get()));
  ASSERT_TRUE(answered(idle.receive(2000, closed)));

  // The idle connection makes room; the new one is served.
  RawConnection third(server.port());
  EXPECT_TRUE(idle.closedWithin(1000));
  ASSERT_TRUE(third.send(get("/hold")));
  ASSERT_TRUE(server.waitUntilHeld(3));

  // Every place is in a request: the next connection is closed unserved.
  RawConnection refused(server.port());
  const auto start = Clock::now();
  EXPECT_TRUE(refused.closedWithin(1000));
  EXPECT_LT(Clock::now() - start, 500ms);

  server.release();
  for (auto& connection : busy) EXPECT_TRUE(answered(connection->receive(2000, closed)));
  EXPECT_TRUE(answered(third.receive(2000, closed)));
}

TEST(HttpServerConnections, AConnectionEndsAfterItsHundredthRequest) {
  Server server;
  ASSERT_TRUE(server.started());
  RawConnection client(server.port());
  std::string requests;
  for (int i = 0; i < 101; ++i) requests += get();
  ASSERT_TRUE(client.send(requests));
  std::string replies;
  bool closed = false;
  while (!closed) {
    const std::string more = client.receive(2000, closed);
    if (more.empty() && !closed) break;
    replies += more;
  }
  EXPECT_TRUE(closed);
  std::vector<std::string> answers;
  for (size_t at = replies.find("HTTP/1.1 "); at != std::string::npos;) {
    const size_t next = replies.find("HTTP/1.1 ", at + 1);
    answers.push_back(replies.substr(at, next - at));
    at = next;
  }
  ASSERT_EQ(answers.size(), 100u);
  for (size_t i = 0; i < answers.size(); ++i) {
    EXPECT_TRUE(answered(answers[i])) << i;
    EXPECT_EQ(answers[i].find("Connection: close\r\n") != std::string::npos, i == 99) << i;
  }
  EXPECT_EQ(server.handled(), 100);
}

TEST(HttpServerConnections, AConnectionIdleBetweenRequestsIsClosed) {
  Server server(HttpServer::Limits{.idle = 300ms});
  ASSERT_TRUE(server.started());
  RawConnection client(server.port());
  bool closed = false;
  // The idle time starts after the answer, so after this.
  const auto start = Clock::now();
  ASSERT_TRUE(client.send(get()));
  ASSERT_TRUE(answered(client.receive(2000, closed)));
  EXPECT_TRUE(client.closedWithin(3000));
  EXPECT_GE(Clock::now() - start, 300ms);
  EXPECT_LT(Clock::now() - start, 1500ms);
}

// What a hostile client sends, and what it gets; after each, the server
// still answers a plain request at once.
TEST(HttpServerConnections, HostileClients) {
  const std::string line = "X-Pad: " + std::string(1000, 'a') + "\r\n";
  std::string header = "GET / HTTP/1.1\r\nHost: x\r\n";
  while (header.size() + line.size() + 2 <= HttpServer::kMaxHeaderBytes) header += line;
  // "X-Last: " + value + "\r\n\r\n" ending exactly at the limit, or one byte past it.
  const auto lastLine = [&](size_t beyond) {
    return "X-Last: " + std::string(HttpServer::kMaxHeaderBytes - header.size() - 12 + beyond, 'b') + "\r\n\r\n";
  };

  struct Row {
    const char* name;
    std::string request;
    const char* reply;  // the status line expected; "" when no answer comes
    bool handled;       // the request reached the handler
    bool closed;        // the server then closed the connection
    HttpServer::Limits limits{};
  };
  int threadsStarted = 0;
  const HttpServer::ThreadStarter failsOnce = [&](std::function<void()> run) {
    if (threadsStarted++ == 0) return false;
    std::thread(std::move(run)).detach();
    return true;
  };
  const Row rows[] = {
      {"a header at the limit", header + lastLine(0), "HTTP/1.1 200 OK", true, false},
      {"a header one byte over", header + lastLine(1), "HTTP/1.1 431 Request Header Fields Too Large", false, true},
      {"header lines without end", header + line + line + line, "HTTP/1.1 431 Request Header Fields Too Large",
       false, true},
      {"one endless header line", "GET / HTTP/1.1\r\nX-Long: " + std::string(100'000, 'c'),
       "HTTP/1.1 431 Request Header Fields Too Large", false, true},
      // The body is never sent: the answer must not wait for it.
      {"a gzip body",
       "POST /api/session HTTP/1.1\r\nHost: x\r\nContent-Encoding: gzip\r\nContent-Length: 2000000\r\n\r\n",
       "HTTP/1.1 415 Unsupported Media Type", false, true},
      {"any encoding, no body", "GET / HTTP/1.1\r\nHost: x\r\nContent-Encoding: identity\r\n\r\n",
       "HTTP/1.1 415 Unsupported Media Type", false, true},
      {"no thread for the connection", get(), "", false, true, HttpServer::Limits{.startThread = failsOnce}},
  };
  for (const Row& row : rows) {
    threadsStarted = 0;
    Server server(row.limits);
    ASSERT_TRUE(server.started()) << row.name;
    RawConnection client(server.port());
    ASSERT_TRUE(client.connected()) << row.name;
    client.send(row.request);
    bool closed = false;
    const std::string reply = client.receive(1000, closed);
    EXPECT_EQ(reply.substr(0, reply.find("\r\n")), row.reply) << row.name;
    EXPECT_EQ(server.handled(), row.handled ? 1 : 0) << row.name;
    EXPECT_EQ(closed || client.closedWithin(500), row.closed) << row.name;

    RawConnection next(server.port());
    const auto start = Clock::now();
    ASSERT_TRUE(next.send(get())) << row.name;
    EXPECT_TRUE(answered(next.receive(1000, closed))) << row.name;
    EXPECT_LT(Clock::now() - start, 500ms) << row.name;
  }
}

}  // namespace
}  // namespace kestrum::testing
