// The update settings of the program's test build that the page's browser
// tests run, linked in place of the build's own: the server, its key and the
// one certificate to trust come from KESTRUM_TEST_UPDATE_URL,
// KESTRUM_TEST_UPDATE_KEY and KESTRUM_TEST_UPDATE_TRUST. Without the first
// two, updates are off.
#include <cstdlib>

#include "update/update_source.h"

namespace kestrum {

std::optional<updateSource> configuredUpdateSource() {
  const char* url = std::getenv("KESTRUM_TEST_UPDATE_URL");
  const char* key = std::getenv("KESTRUM_TEST_UPDATE_KEY");
  const char* trust = std::getenv("KESTRUM_TEST_UPDATE_TRUST");
  if (url == nullptr || key == nullptr) return std::nullopt;
  return makeUpdateSource(url, key, HttpsClientOptions{.testTrustFile = trust != nullptr ? trust : ""});
}

}  // namespace kestrum
