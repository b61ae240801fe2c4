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
// returned (analyses included), then stops the cache upkeep. No read() may
// start once destruction has begun; the owner (the service) stops its
// request threads first.
//
// The cache is kept under a limit: a sweep removes the least recently used
// cache files (by modification time, which a trusted read touches) until
// the rest fit in nine tenths of the limit (a file's use is recorded at
// most once a minute). A file being read, written or analysed anew is never
// removed, and a read or write of a file waits while that one file is being
// removed; files of other names are left alone. Each sweep also removes
// the temporary files that cut-short writes left, in the cache folder and
// in the data folder beside the sessions file, once they are an hour old.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/error.h"
#include "analysis/records.h"
#include "base/demo_id.h"

namespace kestrum {

// Analyses the demo `source` names.
using AnalyzeFunction = std::function<Result<Demo>(const Source& source)>;

// The largest cache file read; real ones are well under a megabyte, so a
// larger one (or a huge sparse one) counts as no cache.
inline constexpr uint64_t kMaxCacheFileBytes = 64ull << 20;

// The cache's default limit, in bytes of cache files.
inline constexpr uint64_t kDefaultCacheLimitBytes = 256ull << 20;

// What one sweep of the cache found and removed.
struct CacheSweep {
  size_t files = 0;     // cache files found
  uint64_t bytes = 0;   // their bytes
  size_t removed = 0;   // files removed
  uint64_t removedBytes = 0;
  size_t leftovers = 0;  // temporary files of cut-short writes removed
};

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
  // of memory while writing the cache) is returned as Message::AnalysisInterrupted,
  // to this request and to every request waiting for the same analysis.
  // The ID must be 32 lower-case hexadecimal digits: any other text is
  // Message::BadDemoID, with nothing read or analysed.
  Result<Demo> read(const Source& source);

  // How many demos are being analysed or wait for a slot, and how many
  // requests wait for one of those analyses instead of starting their own;
  // tests watch them to know a request has reached its wait.
  size_t analysesUnderWay() const;
  size_t waitingRequests() const;

  // Starts the cache upkeep: after `delay` (so that it keeps out of the
  // way of start-up), on a thread of low priority, one sweep, then another
  // whenever the files written since bring the cache over its limit. At
  // most once per catalog.
  void startCacheUpkeep(std::chrono::milliseconds delay);

  // One sweep now, on the calling thread. Safe beside read() and the
  // upkeep; two sweeps at once only find less to remove.
  CacheSweep sweepCache();

  // The bytes of cache files the catalog counts: what the last sweep left
  // plus every file written since, those written during that sweep
  // included. A sweep is wanted once this passes the limit.
  uint64_t countedCacheBytes() const;

  // Called by each sweep between listing the cache folder and removing
  // from it, on the sweep's thread; tests write files there. Set it before
  // the upkeep starts.
  void setDuringSweep(std::function<void()> hook) { duringSweep_ = std::move(hook); }

 private:
  friend Result<std::unique_ptr<Catalog>> newCatalog(const std::filesystem::path& dataFolder,
                                                     AnalyzeFunction analyze, uint64_t cacheLimitBytes);
  // Scope guards of catalog.cpp: a read under way, a taken analysis slot,
  // and the completion of an in-flight entry on every way out.
  class ReadUnderWay;
  class Slot;
  class Completion;
  // A cache file being read or written, kept from the sweep.
  class FileUse;

  // One analysis under way.
  struct catalogEntry {
    bool done = false;  // guarded by mu_; set once `result` is final
    // Written only by the request that made the entry, before `done`; read
    // by waiters only after they saw `done`.
    Result<Demo> result;
  };

  Catalog(std::filesystem::path dataFolder, std::filesystem::path root, AnalyzeFunction analyze,
          uint64_t cacheLimitBytes)
      : dataFolder_(std::move(dataFolder)),
        root_(std::move(root)),
        analyze_(std::move(analyze)),
        cacheLimitBytes_(cacheLimitBytes) {}

  std::filesystem::path cacheFile(const DemoID& id) const;
  // `id` is source.ID, checked to be listed.
  Result<Demo> readCached(const DemoID& id, const Source& source);
  Result<Demo> analyseShared(const DemoID& id, const Source& source);
  Result<Demo> analyseAndStore(const DemoID& id, const Source& source);
  void store(const DemoID& id, const Demo& demo);
  // Whether this read of `id`'s file is to be recorded as a use.
  bool useToRecord(const DemoID& id);
  // Removes the cache file of `id` unless it is in use; false when kept.
  bool evict(const DemoID& id);
  void keepCacheUnderLimit(std::chrono::milliseconds delay);

  mutable std::mutex mu_;
  // Raised when an entry is done, a slot is given back, or the last read
  // under way returns; each waiter checks its own condition under mu_.
  std::condition_variable changed_;
  const std::filesystem::path dataFolder_;  // holds the sessions file, swept of leftovers
  const std::filesystem::path root_;  // the cache folder
  const AnalyzeFunction analyze_;
  std::map<DemoID, std::shared_ptr<catalogEntry>> inFlight_;  // guarded by mu_
  size_t waiting_ = 0;     // requests waiting for another's analysis; mu_
  int freeSlots_ = 2;      // analysis slots not taken; mu_
  size_t readsUnderWay_ = 0;  // read() calls not yet returned; mu_

  const uint64_t cacheLimitBytes_;
  std::map<DemoID, int> filesInUse_;      // cache files being read or written; mu_
  std::optional<DemoID> evicting_;        // the file the sweep is removing; mu_
  // The cache's bytes as the last sweep left them plus every file written
  // since (an overwritten file counts twice: at worst a sweep comes early).
  uint64_t cacheBytes_ = 0;               // mu_
  // Every byte of cache files written, ever: a sweep adds what was written
  // while it ran to what it left.
  uint64_t bytesWritten_ = 0;             // mu_
  std::function<void()> duringSweep_;     // see setDuringSweep
  bool sweepWanted_ = false;              // mu_
  // When each file's use was last recorded, to record it once a minute.
  std::map<DemoID, std::chrono::steady_clock::time_point> lastRecorded_;  // mu_
  bool stopping_ = false;                 // the destructor has begun; mu_
  std::thread upkeep_;                    // started once by startCacheUpkeep()
};

// A catalog over `dataFolder` that runs `analyze`: creates the cache folder
// "demo-cache" (0700, parents too); its error is returned unchanged. Its
// sweeps keep the cache files under `cacheLimitBytes`.
Result<std::unique_ptr<Catalog>> newCatalog(const std::filesystem::path& dataFolder,
                                            AnalyzeFunction analyze,
                                            uint64_t cacheLimitBytes = kDefaultCacheLimitBytes);

}  // namespace kestrum
