// The cache folder's own files, as the catalog's upkeep sees them: which of
// them are cache entries, and which entries to remove to fit a limit.
//
// An entry is a regular file named "<demo id>.json". Everything else in the
// folder (the writer's temporary files, a folder, a link, a file of another
// program or of a user) is no entry: it is never counted and never removed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "base/demo_id.h"

namespace kestrum {

struct CacheFile {
  DemoID id;
  uint64_t bytes = 0;
  // Its modification time: a write, or the last read that trusted it (the
  // catalog touches a file it answers from); one in the future counts as
  // the listing's `now`.
  std::filesystem::file_time_type used;
};

// The entries of `folder`, in no particular order. Entries that vanish or
// cannot be examined while it lists are left out; a folder that cannot be
// read gives none. Each name that is no entry's goes to `others` as it is
// met, so that a caller with business among those lists the folder once.
std::vector<CacheFile> listCacheFiles(
    const std::filesystem::path& folder,
    std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now(),
    const std::function<void(const std::filesystem::directory_entry&)>& others = {});

// The entries to remove so that the rest hold at most `targetBytes`, least
// recently used first (ties by identifier, so the order is the same on
// every run). None when `files` already fit.
std::vector<CacheFile> leastRecentlyUsedBeyond(std::vector<CacheFile> files, uint64_t targetBytes);

}  // namespace kestrum
