// The HTTP server of the page and its API, on cpp-httplib: a thread for each
// connection (a fixed pool would let a burst of waiting analyses starve quick
// requests), the whole request header within 4 seconds, no other time limit,
// and closing cuts every open connection at once.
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
  // every request that arrives once serve() runs.
  static Result<std::unique_ptr<HttpServer>> listenOnLoopback(Handler handler);
  ~HttpServer();

  int port() const;

  // Accepts connections until close(), then waits for every connection to
  // end and succeeds; a failure of the listener itself is returned.
  Status serve();

  // Stops accepting and cuts every open connection; any thread, any time,
  // also before serve().
  void close();

  struct impl;

 private:
  explicit HttpServer(std::unique_ptr<impl> state);
  std::unique_ptr<impl> impl_;
};

}  // namespace kestrum
