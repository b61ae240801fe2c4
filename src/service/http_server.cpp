#include "service/http_server.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "service/socket_io.h"

namespace kestrum {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kHeaderTime = std::chrono::seconds(4);

// The connection the current thread serves: its socket, for the request's
// context; the step the handler asks for once the answer is done with; and
// whether the connection ends after this answer (its body was left unread).
// It lives on the serving thread's stack; the thread-local is a plain
// pointer because MinGW may run a thread-local object's destructor after
// its storage is gone (a detached thread's exit then crashed).
struct servedConnection {
  socketHandle socket{};
  std::function<void()> afterAnswer;
  bool endAfterAnswer = false;
};
thread_local servedConnection* currentConnection = nullptr;

// Counts the connection threads, so that the server's owner can wait until
// none is left before the server goes away.
class connectionCount {
 public:
  void started() {
    std::lock_guard lock(mu_);
    ++running_;
  }
  void ended() {
    std::lock_guard lock(mu_);
    if (--running_ == 0) noneLeft_.notify_all();
  }
  void waitUntilNoneLeft() {
    std::unique_lock lock(mu_);
    noneLeft_.wait(lock, [&] { return running_ == 0; });
  }

 private:
  std::mutex mu_;
  std::condition_variable noneLeft_;
  size_t running_ = 0;
};

// Starts a thread for every connection. shutdown() does not wait for them:
// closing must not wait for a handler in flight (the count does that for
// the server's destructor).
class threadPerConnection : public httplib::TaskQueue {
 public:
  explicit threadPerConnection(connectionCount& count) : count_(count) {}

  void enqueue(std::function<void()> task) override {
    count_.started();
    // The queue itself goes away when serving ends; the thread keeps only
    // the count, which lives as long as the server.
    auto run = [&count = count_, task = std::move(task)]() mutable {
      task();
      task = nullptr;
      count.ended();
    };
    try {
      std::thread(run).detach();
    } catch (const std::system_error&) {
      run();  // no thread to be had: serve it on the accepting thread
    }
  }

  void shutdown() override {}

 private:
  connectionCount& count_;
};

// A connection's byte stream. While a request's header is being read, every
// read waits only until the header's deadline, so the whole header must
// arrive in time however slowly it trickles in; afterwards reads and writes
// wait without limit (closing the server cuts them).
class connectionStream : public httplib::Stream {
 public:
  explicit connectionStream(socketHandle socket) : socket_(socket) {}

  void readHeaderBy(Clock::time_point deadline) {
    headerDeadline_ = deadline;
    readingHeader_ = true;
  }
  void headerComplete() { readingHeader_ = false; }
  bool readingHeader() const { return readingHeader_; }
  bool hasBuffered() const { return offset_ < filled_; }

  bool is_readable() const override {
    return hasBuffered() || waitReadable(socket_, 0) == waitResult::ready;
  }
  bool is_writable() const override { return true; }

  ssize_t read(char* ptr, size_t size) override {
    if (!hasBuffered()) {
      long n = fill();
      if (n <= 0) return n;
    }
    size_t count = std::min(size, filled_ - offset_);
    std::memcpy(ptr, buffer_ + offset_, count);
    offset_ += count;
    return static_cast<ssize_t>(count);
  }

  // Answers are gathered and sent at once by flush(): a header and a body
  // sent apart would wait on the client's delayed acknowledgement.
  ssize_t write(const char* ptr, size_t size) override {
    out_.append(ptr, size);
    if (out_.size() >= kFlushSize && !flush()) return -1;
    return static_cast<ssize_t>(size);
  }

  bool flush() {
    size_t sent = 0;
    while (sent < out_.size()) {
      long n = sendSome(socket_, out_.data() + sent, out_.size() - sent);
      if (n <= 0) {
        out_.clear();
        return false;
      }
      sent += static_cast<size_t>(n);
    }
    out_.clear();
    return true;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    socketAddress(socket_, true, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    socketAddress(socket_, false, ip, port);
  }
  socket_t socket() const override { return static_cast<socket_t>(socket_); }

 private:
  long fill() {
    int timeoutMs = -1;
    if (readingHeader_) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(headerDeadline_ - Clock::now());
      if (left.count() <= 0) return -1;
      timeoutMs = static_cast<int>(left.count());
    }
    if (waitReadable(socket_, timeoutMs) != waitResult::ready) return -1;
    long n = receiveSome(socket_, buffer_, sizeof buffer_);
    if (n > 0) {
      offset_ = 0;
      filled_ = static_cast<size_t>(n);
    }
    return n;
  }

  static constexpr size_t kFlushSize = 64 * 1024;

  socketHandle socket_;
  std::string out_;
  Clock::time_point headerDeadline_{};
  bool readingHeader_ = false;
  char buffer_[4096];
  size_t offset_ = 0;
  size_t filled_ = 0;
};

// The methods the server has routes for; the library parses a few more.
bool hasRoute(const std::string& method) {
  for (const char* routed : {"GET", "HEAD", "OPTIONS", "POST", "PUT", "PATCH", "DELETE"}) {
    if (method == routed) return true;
  }
  return false;
}

gateRequest gateRequestOf(const httplib::Request& req, std::string body) {
  gateRequest request;
  request.method = req.method;
  request.path = req.path;
  request.host = req.get_header_value("Host");
  if (req.has_header("X-Kestrum-Key")) request.key = req.get_header_value("X-Kestrum-Key");
  request.origin = req.get_header_value("Origin");
  request.body = std::move(body);
  // The request's context ends when the page's connection goes away.
  request.context = RequestContext([connection = currentConnection->socket] {
    return peerHasClosed(connection);
  });
  return request;
}

}  // namespace

struct HttpServer::impl : httplib::Server {
  explicit impl(HttpServer::Handler answer) : answer_(std::move(answer)) {
    new_task_queue = [this] { return new threadPerConnection(connections_); };
    // Reads and writes are timed by the connection itself (the header only).
    set_read_timeout(0, 0);
    set_write_timeout(0, 0);
    // The page keeps a few connections busy with analyses and the periodic
    // listing; the library's default of five requests a connection made it
    // open a connection (and a thread) for every fifth.
    set_keep_alive_max_count(100);

    auto whole = [this](const httplib::Request& req, httplib::Response& res) {
      respond(gateRequestOf(req, req.body.substr(0, bodyLimitOf(req.path) + 1)), res);
    };
    // A command body is kept only up to one byte past the limit; the rest
    // is read and dropped so that the connection stays usable.
    auto bounded = [this](const httplib::Request& req, httplib::Response& res,
                          const httplib::ContentReader& reader) {
      const size_t limit = bodyLimitOf(req.path);
      std::string body;
      reader([&](const char* data, size_t size) {
        if (body.size() <= limit) body.append(data, std::min(size, limit + 1 - body.size()));
        return true;
      });
      respond(gateRequestOf(req, std::move(body)), res);
    };
    const std::string any = ".*";
    Get(any, whole);
    Options(any, whole);
    Post(any, whole);
    Post(any, bounded);
    Put(any, whole);
    Put(any, bounded);
    Patch(any, whole);
    Patch(any, bounded);
    Delete(any, whole);
    Delete(any, bounded);
    // Every other method the library parses (TRACE, CONNECT) has no route
    // and would get the library's bare 400: it goes through the handler
    // here, before routing. Its body is not read, so the connection ends
    // after the answer.
    set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      if (hasRoute(req.method)) return HandlerResponse::Unhandled;
      respond(gateRequestOf(req, {}), res);
      res.set_header("Connection", "close");
      currentConnection->endAfterAnswer = true;
      return HandlerResponse::Handled;
    });
  }

  int bindLoopback() {
    int port = bind_to_any_port("127.0.0.1");
    if (port > 0) widenListenBacklog(static_cast<socketHandle>(svr_sock_.load()));
    return port;
  }

  bool closing() {
    std::lock_guard lock(mu_);
    return closing_;
  }

  void waitForConnections() { connections_.waitUntilNoneLeft(); }

  void cut() {
    {
      std::lock_guard lock(mu_);
      closing_ = true;
      for (socketHandle open : open_) shutdownSocket(open);
    }
    auto listener = svr_sock_.exchange(INVALID_SOCKET);
    if (listener != INVALID_SOCKET) {
      shutdownSocket(static_cast<socketHandle>(listener));
      closeSocket(static_cast<socketHandle>(listener));
    }
  }

  int port_ = 0;

 private:
  void respond(const gateRequest& request, httplib::Response& res) {
    gateAnswer answer = answer_(request);
    res.status = answer.status;
    for (const auto& [name, value] : answer.headers) res.set_header(name, value);
    res.set_content(answer.body, answer.contentType);
    currentConnection->afterAnswer = std::move(answer.afterAnswer);
  }

  // Serves one connection's requests one after another. The first header
  // must be complete 4 s after the connection was accepted, each later one
  // 4 s after its first byte; between requests the connection may idle.
  bool process_and_close_socket(socket_t raw) override {
    const auto socket = static_cast<socketHandle>(raw);
    {
      std::lock_guard lock(mu_);
      if (closing_) {
        closeSocket(socket);
        return false;
      }
      open_.insert(socket);
    }
    clearSocketTimeouts(socket);
    sendWithoutDelay(socket);
    servedConnection served{socket, {}, false};
    currentConnection = &served;
    connectionStream stream(socket);
    Clock::time_point deadline = Clock::now() + kHeaderTime;
    for (bool first = true;; first = false) {
      if (!first) {
        if (!stream.hasBuffered() && waitReadable(socket, -1) != waitResult::ready) break;
        // A request already buffered is not served once closing has begun.
        if (closing()) break;
        deadline = Clock::now() + kHeaderTime;
      }
      stream.readHeaderBy(deadline);
      bool clientCloses = false;
      bool written = process_request(stream, false, clientCloses,
                                     [&](httplib::Request&) { stream.headerComplete(); });
      written = stream.flush() && written;
      // Run whether or not the answer reached the client: the step must not
      // depend on a page that went away meanwhile.
      if (auto after = std::exchange(served.afterAnswer, nullptr)) after();
      // A header that was late or malformed ends the connection.
      if (!written || clientCloses || served.endAfterAnswer || stream.readingHeader()) break;
    }
    currentConnection = nullptr;
    {
      std::lock_guard lock(mu_);
      open_.erase(socket);
    }
    shutdownSocket(socket);
    closeSocket(socket);
    return true;
  }

  HttpServer::Handler answer_;
  connectionCount connections_;  // every connection's thread, until it ends
  std::mutex mu_;                // guards closing_ and open_
  bool closing_ = false;
  std::set<socketHandle> open_;
};

HttpServer::HttpServer(std::unique_ptr<impl> state) : impl_(std::move(state)) {}

HttpServer::~HttpServer() {
  impl_->cut();
  impl_->waitForConnections();
}

Result<std::unique_ptr<HttpServer>> HttpServer::listenOnLoopback(Handler handler) {
  auto state = std::make_unique<impl>(std::move(handler));
  const int port = state->bindLoopback();
  if (port <= 0) return fail("cannot listen on 127.0.0.1: no port could be opened");
  state->port_ = port;
  return std::unique_ptr<HttpServer>(new HttpServer(std::move(state)));
}

int HttpServer::port() const { return impl_->port_; }

Status HttpServer::serve() {
  const bool stoppedCleanly = impl_->listen_after_bind();
  if (impl_->closing()) return {};
  if (!stoppedCleanly) return fail("the HTTP server stopped accepting connections");
  return {};
}

void HttpServer::close() { impl_->cut(); }

}  // namespace kestrum
