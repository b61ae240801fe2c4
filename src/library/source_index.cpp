#include "library/source_index.h"

#include <algorithm>
#include <utility>

#include "library/sources.h"
#include "platform/file_status.h"

namespace kestrum {
namespace {

// Folders remembered at most: a session has one, and a user switches
// between a few; beyond that the oldest state is dropped wholesale.
constexpr size_t kMaxFolders = 16;

// Whether the file of a listed demo is still the version it was listed as.
bool stillCurrent(const Source& source) {
  const auto status = statFollowingLinks(source.Path);
  return status && status->regular &&
         demoIdentifier(source.Path, status->size, status->modifiedNs) == source.ID;
}

std::optional<Source> withID(const std::vector<Source>& sources, const DemoID& id) {
  const auto it = std::ranges::find(sources, id, &Source::ID);
  if (it == sources.end()) return std::nullopt;
  return *it;
}

}  // namespace

Result<std::vector<Source>> SourceIndex::list(const std::string& folder) {
  KESTRUM_TRY_ASSIGN(Listing listing, listSourcesAgain(folder, last(folder)));
  std::vector<Source> sources = listing->sources;
  std::lock_guard lock(mu_);
  if (listings_.size() >= kMaxFolders && !listings_.contains(folder)) listings_.clear();
  listings_.insert_or_assign(folder, std::move(listing));
  return sources;
}

SourceIndex::Listing SourceIndex::last(const std::string& folder) {
  std::lock_guard lock(mu_);
  const auto it = listings_.find(folder);
  return it == listings_.end() ? nullptr : it->second;
}

Result<std::optional<Source>> SourceIndex::find(const std::string& folder, const DemoID& id) {
  if (const Listing listed = last(folder)) {
    if (auto source = withID(listed->sources, id); source && stillCurrent(*source)) return source;
  }
  KESTRUM_TRY_ASSIGN(const std::vector<Source> sources, list(folder));
  return withID(sources, id);
}

}  // namespace kestrum
