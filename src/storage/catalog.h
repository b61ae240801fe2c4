// The analysis catalog: answers a demo's analysis from its cache file when
// one exists for exactly this version of the demo, otherwise analyses it
// and stores the result in "demo-cache/<id>.json" of the data folder.
//
// Threading: read() may be called from any number of threads. At most two
// analyses run at once, each on a thread of lower priority than the
// requests' (so that other answers do not wait behind them); a request for a demo already under analysis waits
// for that analysis and gets its result, error included, instead of
// starting another. Every wait is on a condition variable over state kept
// under `mu`; `mu` is never held while reading a cache file, analysing or
// writing.
//
// Lifetime: destroying the catalog waits until every read() under way has
// returned (analyses included). No read() may start once destruction has
// begun; the owner (the service) stops its request threads first.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/error.h"
#include "analysis/records.h"
#include "base/demo_id.h"

namespace kestrum {

inline constexpr std::string_view kBadDemoID = "Неверный идентификатор демки.";
inline constexpr std::string_view kAnalysisInterrupted = "Анализ демки прерван: %v";

// Analyses the demo `source` names.
using AnalyzeFunction = std::function<Result<Demo>(const Source& source)>;

// The largest cache file read; real ones are well under a megabyte, so a
// larger one (or a huge sparse one) counts as no cache.
inline constexpr uint64_t kMaxCacheFileBytes = 64ull << 20;

class Catalog {
 public:
  ~Catalog();
  Catalog(const Catalog&) = delete;
  Catalog& operator=(const Catalog&) = delete;

  // The analysis of the demo `source` names. A trusted cache file holds a
  // Demo with this source's ID and the current cache version; the answer
  // then carries the source's Name and Path, not those stored. Failed analyses are returned to every
  // waiting request and never cached; a cache file that cannot be written
  // is ignored. Never throws: a failure raised anywhere on the way (say, out
  // of memory while writing the cache) is returned as kAnalysisInterrupted,
  // to this request and to every request waiting for the same analysis.
  // The ID must be 32 lower-case hexadecimal digits: any other text is
  // kBadDemoID, with nothing read or analysed.
  Result<Demo> read(const Source& source);

  // How many demos are being analysed or wait for a slot, and how many
  // requests wait for one of those analyses instead of starting their own;
  // tests watch them to know a request has reached its wait.
  size_t analysesUnderWay() const;
  size_t waitingRequests() const;

 private:
  friend Result<std::unique_ptr<Catalog>> newCatalog(const std::filesystem::path& dataFolder,
                                                     AnalyzeFunction analyze);
  // Scope guards of catalog.cpp: a read under way, a taken analysis slot,
  // and the completion of an in-flight entry on every way out.
  class ReadUnderWay;
  class Slot;
  class Completion;

  // One analysis under way.
  struct catalogEntry {
    bool done = false;  // guarded by mu_; set once `result` is final
    // Written only by the request that made the entry, before `done`; read
    // by waiters only after they saw `done`.
    Result<Demo> result;
  };

  Catalog(std::filesystem::path root, AnalyzeFunction analyze)
      : root_(std::move(root)), analyze_(std::move(analyze)) {}

  std::filesystem::path cacheFile(const DemoID& id) const;
  // `id` is source.ID, checked to be listed.
  Result<Demo> readCached(const DemoID& id, const Source& source) const;
  Result<Demo> analyseShared(const DemoID& id, const Source& source);
  Result<Demo> analyseAndStore(const DemoID& id, const Source& source);

  mutable std::mutex mu_;
  // Raised when an entry is done, a slot is given back, or the last read
  // under way returns; each waiter checks its own condition under mu_.
  std::condition_variable changed_;
  const std::filesystem::path root_;  // the cache folder
  const AnalyzeFunction analyze_;
  std::map<DemoID, std::shared_ptr<catalogEntry>> inFlight_;  // guarded by mu_
  size_t waiting_ = 0;     // requests waiting for another's analysis; mu_
  int freeSlots_ = 2;      // analysis slots not taken; mu_
  size_t readsUnderWay_ = 0;  // read() calls not yet returned; mu_
};

// A catalog over `dataFolder` that runs `analyze`: creates the cache folder
// "demo-cache" (0700, parents too); its error is returned unchanged.
Result<std::unique_ptr<Catalog>> newCatalog(const std::filesystem::path& dataFolder,
                                            AnalyzeFunction analyze);

}  // namespace kestrum
