// A small HTTPS client for the update server: GET with extra headers, one
// total time limit per exchange (connecting, sending and reading the whole
// answer), cancellation through the request's context, and redirects handed
// back as answers instead of followed. Only https addresses are fetched.
// https_client_linux.cpp (libcurl) and https_client_windows.cpp (WinHTTP)
// hold the two sides.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "update/byte_stream.h"
#include "base/request_context.h"

namespace kestrum {

// The body of an answer. Reading fails once the exchange's time limit has
// passed or the request's context has ended; destroying it closes the
// exchange.
class HttpBody : public ByteReader {};

struct HttpAnswer {
  int status = 0;
  std::unique_ptr<HttpBody> body;
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

class HttpsClient {
 public:
  virtual ~HttpsClient() = default;
  // Sends a GET for `url` and waits for the answer's status and headers.
  // The body stays bound to `context`. Safe to call from several threads.
  virtual Result<HttpAnswer> get(const RequestContext& context, const std::string& url,
                                 const HttpHeaders& headers) = 0;
};

struct HttpsClientOptions {
  std::chrono::milliseconds exchangeLimit{120'000};
  // Tests only: trust the certificate in this PEM file instead of the
  // system's authorities (libcurl: the file as the only authority; WinHTTP:
  // exactly that certificate). The program itself never sets it.
  std::string testTrustFile;
};

std::shared_ptr<HttpsClient> makeHttpsClient(const HttpsClientOptions& options = {});

}  // namespace kestrum
