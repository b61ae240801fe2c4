#include "update/highest_release.h"

#include "base/path_rules.h"
#include "json/json_binding.h"
#include "json/json_file.h"
#include "releases/manifest.h"

namespace kestrum {
namespace {

struct HighestRelease {
  std::string Version;
};

// A few bytes; anything larger is not ours.
constexpr uint64_t kMaxFileBytes = 4096;

}  // namespace
}  // namespace kestrum

template <>
struct kestrum::json::Binding<kestrum::HighestRelease> {
  static constexpr auto fields = std::make_tuple(json::field("version", &HighestRelease::Version));
};

namespace kestrum {

std::string highestReleaseSeen(const std::string& dataDir) {
  if (dataDir.empty()) return {};
  HighestRelease kept;
  if (!readJSON(toFsPath(joinPath(dataDir, kHighestReleaseFile)), kept, kMaxFileBytes)) return {};
  return releases::versionParts(kept.Version).valid ? kept.Version : std::string();
}

void noteReleaseSeen(const std::string& dataDir, const std::string& version) {
  if (dataDir.empty() || !releases::versionParts(version).valid) return;
  const std::string kept = highestReleaseSeen(dataDir);
  if (!kept.empty() && !releases::Newer(version, kept)) return;
  (void)writeJSON(toFsPath(joinPath(dataDir, kHighestReleaseFile)), HighestRelease{version});
}

}  // namespace kestrum
