// The HTTP server of the page and its API, on cpp-httplib: a thread for each
// connection (a fixed pool would let a burst of waiting analyses starve quick
// requests), the whole request header within 4 seconds, no other time limit,
// and closing cuts every open connection at once without waiting for the
// handlers still running. Every request the library parses reaches the
// handler, whatever its method; a request line it cannot parse (an unknown
// method word) gets the library's own bare 400.
#pragma once

#include <functional>
#include <memory>

#include "base/error.h"
#include "service/app.h"

namespace kestrum {

class HttpServer {
 public:
  using Handler = std::function<gateAnswer(const gateRequest&)>;

  // Listens on 127.0.0.1 at a port the system picks; `handler` answers
  // every request that arrives once serve() runs, on the request's own
  // connection thread.
  static Result<std::unique_ptr<HttpServer>> listenOnLoopback(Handler handler);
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

  struct impl;

 private:
  explicit HttpServer(std::unique_ptr<impl> state);
  std::unique_ptr<impl> impl_;
};

}  // namespace kestrum
