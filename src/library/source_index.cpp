#include "library/source_index.h"

#include <algorithm>
#include <utility>

#include "base/path_rules.h"
#include "library/sources.h"
#include "platform/file_status.h"
#include "platform/folder_watch.h"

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

SourceIndex::SourceIndex(Lister lister) : lister_(std::move(lister)) {}

Result<std::vector<Source>> SourceIndex::list(const std::string& folder) {
  Remembered remembered = last(folder);
  std::optional<uint64_t> changes = remembered.watch ? remembered.watch->changes() : std::nullopt;
  if (changes && changes == remembered.changesBefore && remembered.listing &&
      !remembered.listing->linkedDemos) {
    return remembered.listing->sources;
  }
  if (!changes) {
    // Set up before the listing begins, so that a change made while it
    // lists is counted and the next listing sees it.
    remembered.watch = std::make_shared<FolderWatch>(folder, &hasDemoExtension);
    changes = remembered.watch->changes();
  }
  KESTRUM_TRY_ASSIGN(Listing listing, lister_(folder, std::move(remembered.listing)));
  std::vector<Source> sources = listing->sources;
  std::lock_guard lock(mu_);
  if (folders_.size() >= kMaxFolders && !folders_.contains(folder)) folders_.clear();
  folders_.insert_or_assign(folder,
                            Remembered{std::move(listing), std::move(remembered.watch), changes});
  return sources;
}

SourceIndex::Remembered SourceIndex::last(const std::string& folder) {
  std::lock_guard lock(mu_);
  const auto it = folders_.find(folder);
  return it == folders_.end() ? Remembered{} : it->second;
}

Result<std::optional<Source>> SourceIndex::find(const std::string& folder, const DemoID& id) {
  if (const Listing listed = last(folder).listing) {
    if (auto source = withID(listed->sources, id); source && stillCurrent(*source)) return source;
  }
  KESTRUM_TRY_ASSIGN(const std::vector<Source> sources, list(folder));
  return withID(sources, id);
}

}  // namespace kestrum
