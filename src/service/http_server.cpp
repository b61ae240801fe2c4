#include "service/http_server.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "service/connection_slots.h"
#include "service/socket_io.h"

namespace kestrum {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kHeaderTime = std::chrono::seconds(4);
constexpr std::chrono::milliseconds kWaitSlice{200};

// The connection the current thread serves: its socket, for the request's
// context; the step the handler asks for once the answer is done with; and
// whether the connection ends after this answer (its body was left unread).
// It lives on the serving thread's stack; the thread-local is a plain
// pointer because MinGW may run a thread-local object's destructor after
// its storage is gone (a detached thread's exit then crashed).
struct ServedConnection {
  SocketHandle socket{};
  std::function<void()> afterAnswer;
  bool endAfterAnswer = false;
};
thread_local ServedConnection* currentConnection = nullptr;

bool startDetachedThread(std::function<void()> run) {
  try {
    std::thread(std::move(run)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

// A connection's byte stream. While a request's header is being read, every
// read waits only until the header's deadline, so the whole header must
// arrive in time however slowly it trickles in, and the header ends where
// its bytes reach the limit: the library stores every header line before
// any handler runs, and limits only each line. Afterwards reads and writes
// wait without limit (closing the server cuts them).
class ConnectionStream : public httplib::Stream {
 public:
  explicit ConnectionStream(SocketHandle socket) : socket_(socket) {}

  void readHeaderBy(Clock::time_point deadline) {
    headerDeadline_ = deadline;
    readingHeader_ = true;
    headerBytes_ = 0;
    headerTooLarge_ = false;
  }
  void headerComplete() { readingHeader_ = false; }
  bool readingHeader() const { return readingHeader_; }
  // The header did not end within HttpServer::kMaxHeaderBytes; reads have
  // ended there, as at the end of the stream.
  bool headerTooLarge() const { return headerTooLarge_; }
  bool hasBuffered() const { return offset_ < filled_; }
  // Drops what was written and not yet sent.
  void discardOutput() { out_.clear(); }

  bool is_readable() const override {
    return hasBuffered() || waitReadable(socket_, 0) == WaitResult::ready;
  }
  bool is_writable() const override { return true; }

  ssize_t read(char* ptr, size_t size) override {
    if (readingHeader_) {
      // The library reads a header a byte at a time, so this counts exactly
      // what it has taken in.
      if (headerBytes_ == HttpServer::kMaxHeaderBytes) {
        headerTooLarge_ = true;
        return 0;
      }
      size = std::min(size, HttpServer::kMaxHeaderBytes - headerBytes_);
    }
    if (!hasBuffered()) {
      long n = fill();
      if (n <= 0) return n;
    }
    size_t count = std::min(size, filled_ - offset_);
    std::memcpy(ptr, buffer_ + offset_, count);
    offset_ += count;
    if (readingHeader_) headerBytes_ += count;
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
    if (waitReadable(socket_, timeoutMs) != WaitResult::ready) return -1;
    long n = receiveSome(socket_, buffer_, sizeof buffer_);
    if (n > 0) {
      offset_ = 0;
      filled_ = static_cast<size_t>(n);
    }
    return n;
  }

  static constexpr size_t kFlushSize = 64 * 1024;

  SocketHandle socket_;
  std::string out_;
  Clock::time_point headerDeadline_{};
  bool readingHeader_ = false;
  size_t headerBytes_ = 0;
  bool headerTooLarge_ = false;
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

GateRequest gateRequestOf(const httplib::Request& req, std::string body) {
  GateRequest request;
  request.method = req.method;
  request.path = req.path;
  request.host = req.get_header_value("Host");
  if (req.has_header("X-Kestrum-Key")) request.key = req.get_header_value("X-Kestrum-Key");
  request.language =
      languageOfTag(req.get_header_value("X-Kestrum-Language")).value_or(Language::Russian);
  request.origin = req.get_header_value("Origin");
  request.body = std::move(body);
  // The request's context ends when the page's connection goes away.
  request.context = RequestContext([connection = currentConnection->socket] {
    return peerHasClosed(connection);
  });
  return request;
}

}  // namespace

struct HttpServer::Impl : httplib::Server {
  Impl(HttpServer::Handler answer, HttpServer::Limits limits)
      : answer_(std::move(answer)), limits_(std::move(limits)), slots_(limits_.connections) {
    if (!limits_.startThread) limits_.startThread = startDetachedThread;
    // Reads and writes are timed by the connection itself (the header only).
    set_read_timeout(0, 0);
    set_write_timeout(0, 0);
    // Only for the Keep-Alive header the library writes: the connection
    // loop below keeps these limits itself.
    set_keep_alive_max_count(static_cast<size_t>(limits_.requestsPerConnection));
    set_keep_alive_timeout(std::chrono::ceil<std::chrono::seconds>(limits_.idle).count());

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
    // Runs before the library reads a body. A compressed body is refused
    // here, unread. Every other method the library parses (TRACE, CONNECT)
    // has no route and would get the library's bare 400: it goes through
    // the handler here. In both cases the body is not read, so the
    // connection ends after the answer.
    set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      if (req.has_header("Content-Encoding")) {
        res.status = 415;
      } else if (hasRoute(req.method)) {
        return HandlerResponse::Unhandled;
      } else {
        respond(gateRequestOf(req, {}), res);
      }
      res.set_header("Connection", "close");
      currentConnection->endAfterAnswer = true;
      return HandlerResponse::Handled;
    });
  }

  int bindLoopback() {
    int port = bind_to_any_port("127.0.0.1");
    if (port > 0) widenListenBacklog(static_cast<SocketHandle>(svr_sock_.load()));
    return port;
  }

  // Accepts connections until cut(); false when the listener failed.
  bool acceptConnections() {
    for (;;) {
      const auto listener = svr_sock_.load();
      if (listener == INVALID_SOCKET) return true;
      SocketHandle socket{};
      switch (acceptConnection(static_cast<SocketHandle>(listener), socket)) {
        case AcceptResult::accepted:
          break;
        case AcceptResult::retry:
          continue;
        case AcceptResult::failed:
          return svr_sock_.load() == INVALID_SOCKET;
      }
      if (!slots_.admit(socket)) {
        closeSocket(socket);
        continue;
      }
      // Left on the accepting thread, one idle client would hold the whole
      // server: without a thread of its own a connection is not served.
      if (!limits_.startThread([this, socket] { serveConnection(socket); })) {
        slots_.release(socket);
        closeSocket(socket);
      }
    }
  }

  bool closing() { return slots_.closing(); }

  void waitForConnections() { slots_.waitUntilNoneLeft(); }

  void cut() {
    slots_.closeAll();
    auto listener = svr_sock_.exchange(INVALID_SOCKET);
    if (listener != INVALID_SOCKET) {
      shutdownSocket(static_cast<SocketHandle>(listener));
      closeSocket(static_cast<SocketHandle>(listener));
    }
  }

  int port_ = 0;

 private:
  void respond(const GateRequest& request, httplib::Response& res) {
    GateAnswer answer = answer_(request);
    res.status = answer.status;
    for (const auto& [name, value] : answer.headers) res.set_header(name, value);
    res.set_content(answer.body, answer.contentType);
    currentConnection->afterAnswer = std::move(answer.afterAnswer);
  }

  // Waits until `deadline` for the first byte of the next request (the
  // first header must be complete 4 s after the connection was accepted; a
  // connection idle between requests is closed after limits_.idle). False
  // at the deadline, at the end of the stream, or once the connection was
  // shut down to make room. The wait goes in short slices: Linux ends a
  // wait on a socket shut down by another thread at once, but Windows does
  // not document that WSAPoll does, and the accepting thread waits for the
  // connection to leave.
  bool waitForRequest(SocketHandle socket, Clock::time_point deadline) {
    for (;;) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      switch (waitReadable(socket, static_cast<int>(std::min(left, kWaitSlice).count()))) {
        case WaitResult::ready:
          return true;
        case WaitResult::failed:
          return false;
        case WaitResult::timedOut:
          if (slots_.shutDown(socket)) return false;
          break;
      }
    }
  }

  // Serves one connection's requests one after another on its own thread,
  // then closes it and gives up its place. Each later header must be
  // complete 4 s after its first byte.
  void serveConnection(SocketHandle socket) {
    sendWithoutDelay(socket);
    ServedConnection served{socket, {}, false};
    currentConnection = &served;
    ConnectionStream stream(socket);
    Clock::time_point deadline = Clock::now() + kHeaderTime;
    for (int request = 1; request <= limits_.requestsPerConnection; ++request) {
      if (request > 1) deadline = Clock::now() + limits_.idle;
      if (!stream.hasBuffered() && !waitForRequest(socket, deadline)) break;
      // Also refused when closing has begun, a request already buffered
      // included.
      if (!slots_.busy(socket)) break;
      if (request > 1) deadline = Clock::now() + kHeaderTime;
      stream.readHeaderBy(deadline);
      bool clientCloses = false;
      const bool last = request == limits_.requestsPerConnection;
      bool written = process_request(stream, last, clientCloses,
                                     [&](httplib::Request&) { stream.headerComplete(); });
      if (stream.headerTooLarge()) {
        // Whatever the library made of the cut-off header is not sent.
        stream.discardOutput();
        static constexpr std::string_view kTooLarge =
            "HTTP/1.1 431 Request Header Fields Too Large\r\n"
            "Content-Length: 0\r\nConnection: close\r\n\r\n";
        stream.write(kTooLarge.data(), kTooLarge.size());
        stream.flush();
        break;
      }
      written = stream.flush() && written;
      // Run whether or not the answer reached the client: the step must not
      // depend on a page that went away meanwhile.
      if (auto after = std::exchange(served.afterAnswer, nullptr)) after();
      // A header that was late or malformed ends the connection.
      if (!written || clientCloses || served.endAfterAnswer || stream.readingHeader()) break;
      slots_.idle(socket);
    }
    currentConnection = nullptr;
    shutdownSocket(socket);
    closeSocket(socket);
    slots_.release(socket);
  }

  bool process_and_close_socket(socket_t) override { return false; }  // connections are ours

  HttpServer::Handler answer_;
  HttpServer::Limits limits_;
  ConnectionSlots slots_;  // every open connection, until its thread ends
};

HttpServer::HttpServer(std::unique_ptr<Impl> state) : impl_(std::move(state)) {}

HttpServer::~HttpServer() {
  impl_->cut();
  impl_->waitForConnections();
}

Result<std::unique_ptr<HttpServer>> HttpServer::listenOnLoopback(Handler handler, Limits limits) {
  auto state = std::make_unique<Impl>(std::move(handler), std::move(limits));
  const int port = state->bindLoopback();
  if (port <= 0) return fail("cannot listen on 127.0.0.1: no port could be opened");
  state->port_ = port;
  return std::unique_ptr<HttpServer>(new HttpServer(std::move(state)));
}

int HttpServer::port() const { return impl_->port_; }

Status HttpServer::serve() {
  const bool stoppedCleanly = impl_->acceptConnections();
  if (impl_->closing()) return {};
  if (!stoppedCleanly) return fail("the HTTP server stopped accepting connections");
  return {};
}

void HttpServer::close() { impl_->cut(); }

}  // namespace kestrum
