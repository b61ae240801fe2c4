// The update tests' HTTPS server on 127.0.0.1 (https_server.py) with a
// certificate made for the run that only the tests trust. On Linux the test
// program starts it itself; under Wine it is started beside the test run
// (https_fixture.sh) and found through its folder.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace kestrum::testing {

class HttpsTestServer {
 public:
  virtual ~HttpsTestServer() = default;

  std::filesystem::path root;  // served files; requests.log notes each request
  std::filesystem::path cert;  // the certificate in PEM
  int port = 0;

  std::string base(std::string_view folderName) const {
    return "https://127.0.0.1:" + std::to_string(port) + "/" + std::string(folderName);
  }
};

// The running server, or null with the reason in `whyNot`.
std::unique_ptr<HttpsTestServer> startHttpsTestServer(std::string& whyNot);

}  // namespace kestrum::testing
