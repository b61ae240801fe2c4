// The last listing of each demo folder, kept so that a command naming one
// demo need not list and examine the whole folder again.
//
// A demo of the last listing is taken when its file still has the
// identifier it was listed under: the same path, size and modification
// time, which is exactly when a fresh listing would hold it under that
// identifier too. Anything else (a demo changed, gone, or not in the last
// listing) lists the folder afresh, so a stale entry is never answered.
//
// A listing reuses what the last one of the same folder learnt (see
// listSourcesAgain), so that the page's regular listing of an unchanged
// folder costs one status call per demo.
//
// Threading: any number of threads may call these at once.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/demo_id.h"
#include "base/error.h"
#include "analysis/records.h"
#include "library/sources.h"

namespace kestrum {

class SourceIndex {
 public:
  // listSources(folder), remembered for find().
  Result<std::vector<Source>> list(const std::string& folder);

  // The demo of `folder` whose identifier is `id` as a listing made now
  // would give it: none when there is no such demo (an identifier not in
  // the listed form never is one), the listing's error when the folder had
  // to be listed and could not be.
  Result<std::optional<Source>> find(const std::string& folder, const DemoID& id);

 private:
  using Listing = std::shared_ptr<const FolderListing>;

  Listing last(const std::string& folder);

  std::mutex mu_;  // guards listings_ only; never held while listing
  std::map<std::string, Listing> listings_;  // folder as given -> its last listing
};

}  // namespace kestrum
