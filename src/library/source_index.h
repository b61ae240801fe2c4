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
// listSourcesAgain). Beside it each folder has a watch (FolderWatch), set
// up before the listing was made: while the watch has seen no change since,
// the last listing is given again without examining any file, which is
// what makes the page's regular listing of an unchanged folder cheap. When
// the watch cannot vouch for the folder (see FolderWatch::changes) or a
// demo is linked from elsewhere (FolderListing::linkedDemos), the folder is
// listed as before. What the watch cannot see (a hard link made after the
// listing and written through) shows at the folder's next change.
//
// Threading: any number of threads may call these at once.
#pragma once

#include <cstdint>
#include <functional>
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
#include "platform/folder_watch.h"

namespace kestrum {

class SourceIndex {
 public:
  using Lister = std::function<Result<std::shared_ptr<const FolderListing>>(
      const std::string& folder, std::shared_ptr<const FolderListing> previous)>;

  // `lister` makes the listings; tests give one that changes the folder
  // while it lists.
  explicit SourceIndex(Lister lister = listSourcesAgain);

  // listSources(folder), remembered for find().
  Result<std::vector<Source>> list(const std::string& folder);

  // The demo of `folder` whose identifier is `id` as a listing made now
  // would give it: none when there is no such demo (an identifier not in
  // the listed form never is one), the listing's error when the folder had
  // to be listed and could not be.
  Result<std::optional<Source>> find(const std::string& folder, const DemoID& id);

 private:
  using Listing = std::shared_ptr<const FolderListing>;

  struct Remembered {
    Listing listing;
    std::shared_ptr<FolderWatch> watch;  // set up before `listing` was begun
    // The watch's count of changes read before `listing` was begun; none
    // when the watch could not vouch for the folder then.
    std::optional<uint64_t> changesBefore;
  };

  Remembered last(const std::string& folder);

  const Lister lister_;
  std::mutex mu_;  // guards folders_ only; never held while listing or reading a watch
  std::map<std::string, Remembered> folders_;  // folder as given -> its last listing
};

}  // namespace kestrum
