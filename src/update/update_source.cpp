#include "update/update_source.h"

#include "base/hex.h"
#include "base/path_rules.h"
#include "update/update_files.h"
#include "update/verify_binary.h"

namespace kestrum {
namespace {

constexpr std::chrono::milliseconds manifestTimeLimit{8000};
constexpr size_t kMaxManifestSize = 4096;

}  // namespace

std::optional<updateSource> makeUpdateSource(std::string_view baseURL, std::string_view keyHex,
                                             const HttpsClientOptions& options) {
  const std::optional<ParsedURL> url = parseURL(baseURL);
  const std::vector<uint8_t> key = decodeHex(keyHex);
  if (!url || key.size() != 32 || url->scheme != "https" || url->host.empty() ||
      url->hasUserInfo || url->hasQuery || url->hasFragment) {
    return std::nullopt;
  }
  updateSource source;
  source.base = *url;
  std::copy(key.begin(), key.end(), source.key.begin());
  source.client = makeHttpsClient(options);
  return source;
}

Result<std::unique_ptr<HttpBody>> fetch(const updateSource& source, const RequestContext& context,
                                        const std::string& name) {
  HttpHeaders headers;
  if (name == "latest.json") headers.emplace_back("Cache-Control", "no-cache");
  KESTRUM_TRY_ASSIGN(HttpAnswer answer,
                     source.client->get(context, joinURL(source.base, name), headers));
  if (answer.status != 200) {
    answer.body.reset();
    return fail(Text(Message::UpdateServerStatus).with(std::to_string(answer.status)));
  }
  return std::move(answer.body);
}

Result<LatestRelease> latest(const updateSource& source, const RequestContext& context) {
  const RequestContext limited = context.withTimeout(manifestTimeLimit);
  KESTRUM_TRY_ASSIGN(std::unique_ptr<HttpBody> body, fetch(source, limited, "latest.json"));
  LatestRelease result;
  char buffer[kMaxManifestSize + 1];
  size_t total = 0;
  while (total < sizeof buffer) {
    Result<size_t> n = body->read(std::span(buffer + total, sizeof buffer - total));
    if (!n) return fail(Error::wrap(Message::ManifestUnreadable, n.error()));
    if (*n == 0) break;
    total += *n;
  }
  if (total > kMaxManifestSize) return fail(Message::ManifestUnreadable);
  result.manifest.assign(buffer, total);
  KESTRUM_TRY_ASSIGN(result.release, releases::Verify(result.manifest, source.key));
  return result;
}

Status download(const updateSource& source, const RequestContext& context,
                const std::string& stagingDir, const releases::Release& release) {
  KESTRUM_TRY_ASSIGN(std::unique_ptr<HttpBody> body,
                     fetch(source, context, releases::Filename(release)));
  KESTRUM_TRY_ASSIGN(std::unique_ptr<NewFile> file,
                     NewFile::create(joinPath(stagingDir, "downloaded.exe"), true));
  Status result = verifyUpdateBinary(*body, *file, release);
  if (result) result = file->flush();
  if (Status closed = file->close(); !closed) {
    result = result ? closed : fail(Error::join(result.error(), closed.error()));
  }
  return result;
}

}  // namespace kestrum
