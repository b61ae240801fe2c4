// The demo files of a folder, each named by an identifier that changes
// whenever the file does. Free of shared state: any number of threads may
// call these at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/demo_id.h"
#include "base/error.h"
#include "analysis/records.h"

namespace kestrum {


// The `.dem` files (any letter case) directly inside `folder`, as Sources
// sorted stably by their lower-cased names. Entries that are folders,
// cannot be examined, or are not regular files (following links) are left
// out; a link to a demo is listed under the link's own path. Each Path is
// the folder and the name joined and cleaned, so differently written
// spellings of one folder give the same paths and identifiers.
//
// An empty `folder` gives an empty list. When the folder cannot be read the
// error is Message::OpenFolderFailed with the system's error as its cause.
Result<std::vector<Source>> listSources(const std::string& folder);

// One listing of a folder and what it learnt of each demo file, so that the
// next listing of the same folder can reuse it.
struct FolderListing {
  // A listed demo's file as it was examined.
  struct Examined {
    size_t index = 0;  // in `sources`
    int64_t size = 0;
    int64_t modifiedNs = 0;
  };

  std::string folder;            // as given to the listing
  std::vector<Source> sources;   // exactly what listSources(folder) gave
  std::unordered_map<std::string, Examined> byName;  // every demo of `sources`
  // A demo entry is a symbolic link (listed or not) or a listed file has
  // other names too: writing through those changes what a listing finds
  // without the folder itself changing, so a watch of the folder cannot
  // vouch for this listing.
  bool linkedDemos = false;
};

// listSources(folder), reusing `previous` (a listing of the same folder, or
// null): a demo whose file still has the size and modification time it was
// listed with keeps its Source without its identifier being computed again,
// and when every demo is unchanged and none came or went, `previous` itself
// is returned. Each file is still examined once, as a demo may be rewritten
// in place without its folder changing. The Sources are always those a
// listing without `previous` would give, in the same order.
Result<std::shared_ptr<const FolderListing>> listSourcesAgain(
    const std::string& folder, std::shared_ptr<const FolderListing> previous);

// The identifier of one version of a demo file: the first 16 bytes of the
// SHA-256 digest of "v1", NUL, path, NUL, size, NUL, modification time
// (ns since 1970, decimal, negative before), as 32 lower-case hex digits.
DemoID demoIdentifier(std::string_view path, int64_t size, int64_t modifiedNs);

}  // namespace kestrum
