// Where releases come from: the update server named by the build's settings,
// its public key, and the HTTPS client that talks to it.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "releases/manifest.h"
#include "update/https_client.h"
#include "base/request_context.h"
#include "update/update_url.h"

namespace kestrum {

struct updateSource {
  ParsedURL base;
  std::array<uint8_t, 32> key{};
  std::shared_ptr<HttpsClient> client;  // 120 s per exchange, redirects handed back
};

// The source of the build's updateBaseURL and updatePublicKey, or none (then
// updates are off for the program's lifetime).
std::optional<updateSource> configuredUpdateSource();

// The rules behind configuredUpdateSource: a source only for an https URL
// with a host (a port is allowed) and no user information, query or
// fragment, and a key of exactly 64 hex digits. `options` is for tests.
std::optional<updateSource> makeUpdateSource(std::string_view baseURL, std::string_view keyHex,
                                             const HttpsClientOptions& options = {});

// GETs `name` under the base URL ("latest.json" is asked for uncached).
// Answers the body of a 200 answer; any other status (redirects too) fails
// with Message::UpdateServerStatus naming the status. Send and receive failures
// come back unchanged.
Result<std::unique_ptr<HttpBody>> fetch(const updateSource& source, const RequestContext& context,
                                        const std::string& name);

struct LatestRelease {
  releases::Release release;
  std::string manifest;  // the bytes as the server sent them
};

// The newest release: "latest.json" within 8 seconds, at most 4096 bytes,
// verified against the source's key.
Result<LatestRelease> latest(const updateSource& source, const RequestContext& context);

// Streams the release's executable into "downloaded.exe" in `stagingDir`
// (created new), checking size and checksum on the way; the file is flushed
// to the disk when the check passes. A failed download leaves the partial
// file for the caller to remove with the folder.
Status download(const updateSource& source, const RequestContext& context,
                const std::string& stagingDir, const releases::Release& release);

}  // namespace kestrum
