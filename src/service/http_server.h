// The HTTP server of the page and its API, on cpp-httplib: our own accept
// loop and connection loop around the library's request parser.
// - A thread for each connection (a fixed pool would let a burst of waiting
//   analyses starve quick requests), 64 connections open at most: a new one
//   beyond that takes the place of the connection idle longest, or is closed
//   at once when every one is in a request. A connection whose thread cannot
//   be started is closed unserved.
// - The whole request header within 4 seconds and within 64 KiB (431, and
//   the connection closed); 30 s of idling between requests; 100 requests a
//   connection, the last answered with "Connection: close". No time limit on
//   bodies or answers.
// - A request with a Content-Encoding gets 415 before its body is read, and
//   the connection is closed: the page never sends one, and the library
//   would inflate the body in full before the gate could refuse it.
// - Closing cuts every open connection at once without waiting for the
//   handlers still running.
// Every other request the library parses reaches the handler, whatever its
// method; a request line it cannot parse (an unknown method word) gets the
// library's own bare 400.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "base/error.h"
#include "service/app.h"

namespace kestrum {

// The limits of the server's connections; tests shorten them.
struct HttpServerLimits {
  // Starts `run` on a thread of its own, detached; false when no thread
  // could be started.
  using ThreadStarter = std::function<bool(std::function<void()> run)>;

  size_t connections = 64;                 // open at once
  std::chrono::milliseconds idle{30'000};  // between two requests
  int requestsPerConnection = 100;
  ThreadStarter startThread;               // empty: std::thread
};

class HttpServer {
 public:
  using Handler = std::function<GateAnswer(const GateRequest&)>;

  using ThreadStarter = HttpServerLimits::ThreadStarter;
  using Limits = HttpServerLimits;

  // The largest request header, from the request line to the blank line.
  static constexpr size_t kMaxHeaderBytes = 64 * 1024;

  // Listens on 127.0.0.1 at a port the system picks; `handler` answers
  // every request that arrives once serve() runs, on the request's own
  // connection thread.
  static Result<std::unique_ptr<HttpServer>> listenOnLoopback(Handler handler, Limits limits = {});
  // Closes, then waits until every connection thread has ended, handlers
  // still running included. A server left to handlers in flight at the
  // process's end is therefore never destroyed.
  ~HttpServer();

  int port() const;

  // Accepts connections until close() and then succeeds, without waiting
  // for connections still in a handler; a failure of the listener itself
  // is returned.
  Status serve();

  // Stops accepting and cuts every open connection: a client waiting for
  // an answer sees its connection end, a request already read is served no
  // further than its handler, and no buffered request is started. Returns
  // at once; any thread, any time, also before serve().
  void close();

  struct Impl;

 private:
  explicit HttpServer(std::unique_ptr<Impl> state);
  std::unique_ptr<Impl> impl_;
};

}  // namespace kestrum
