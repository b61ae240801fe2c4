// Under Wine the test cannot start Linux processes it can wait on; ctest
// starts the server beside the run (https_fixture.sh) in the folder
// KESTRUM_HTTPS_FIXTURE, a path Wine maps to the Linux one.
#include <cstdlib>

#include "https_test_server.h"
#include "temp_folder.h"

namespace kestrum::testing {

std::unique_ptr<HttpsTestServer> startHttpsTestServer(std::string& whyNot) {
  const std::filesystem::path folder = KESTRUM_HTTPS_FIXTURE;
  auto server = std::make_unique<HttpsTestServer>();
  server->root = folder / "www";
  server->cert = folder / "cert.pem";
  server->port = std::atoi(readFile(folder / "port").c_str());
  if (server->port <= 0) {
    whyNot = "the HTTPS test server is not running; ctest starts it (https_fixture.sh start " +
             folder.string() + ")";
    return nullptr;
  }
  return server;
}

}  // namespace kestrum::testing
