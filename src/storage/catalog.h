// The analysis catalog: answers a demo's analysis from its cache file when
// one exists for exactly this version of the demo, otherwise analyses it
// and stores the result in "demo-cache/<id>.json" of the data folder.
//
// Threading: read() may be called from any number of threads. At most two
// analyses run at once; a request for a demo already under analysis waits
// for that analysis and gets its result, error included, instead of
// starting another. `mu` guards only `inFlight` and is never held while
// reading a cache file, waiting, analysing or writing.
#pragma once

#include <filesystem>
#include <functional>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>

#include "base/error.h"
#include "analysis/records.h"

namespace kestrum {

// Analyses one demo: (id, name, path) of its Source.
using AnalyzeFunction =
    std::function<Result<Demo>(const std::string& id, const std::string& name, const std::string& path)>;

class Catalog {
 public:
  // The analysis of the demo with this identifier, name and path (the
  // three fields of its Source; `id` is a listSources identifier and names
  // the cache file). A trusted cache file holds a Demo with this `id` and
  // the current cache version; the answer then carries the given name and
  // path, not those stored. Failed analyses are returned to every waiting
  // request and never cached; a cache file that cannot be written is
  // ignored.
  Result<Demo> read(const std::string& id, const std::string& name, const std::string& path);

  // How many demos are being analysed or wait for a slot, and how many
  // requests wait for one of those analyses instead of starting their own;
  // for status display and tests.
  size_t analysesUnderWay() const;
  size_t waitingRequests() const;

 private:
  friend Result<std::unique_ptr<Catalog>> newCatalog(const std::filesystem::path& dataFolder,
                                                     AnalyzeFunction analyze);

  // One analysis under way.
  struct catalogEntry {
    // Counted down once, after `result` is final; releases every waiter.
    std::latch done{1};
    Result<Demo> result;
  };

  Catalog(std::filesystem::path root, AnalyzeFunction analyze)
      : root_(std::move(root)), analyze_(std::move(analyze)) {}

  std::filesystem::path cacheFile(const std::string& id) const;
  Result<Demo> analyseShared(const std::string& id, const std::string& name,
                             const std::string& path);

  mutable std::mutex mu_;  // guards inFlight_ and waiting_ only
  const std::filesystem::path root_;  // the cache folder
  const AnalyzeFunction analyze_;
  std::map<std::string, std::shared_ptr<catalogEntry>> inFlight_;  // by demo ID
  size_t waiting_ = 0;
  std::counting_semaphore<2> workers_{2};  // analysis slots
};

// A catalog over `dataFolder` that runs `analyze`: creates the cache folder
// "demo-cache" (0700, parents too); its error is returned unchanged.
Result<std::unique_ptr<Catalog>> newCatalog(const std::filesystem::path& dataFolder,
                                            AnalyzeFunction analyze);

// The same with analyzeDemo, the real analysis.
Result<std::unique_ptr<Catalog>> newCatalog(const std::filesystem::path& dataFolder);

}  // namespace kestrum
