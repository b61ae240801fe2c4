#include "storage/catalog.h"

#include <exception>
#include <system_error>
#include <utility>

#include "analysis/records_json.h"
#include "base/path_rules.h"
#include "json/json_file.h"
#include "platform/background_work.h"
#include "platform/file_io.h"
#include "storage/cache_files.h"
#include "storage/leftover_files.h"

namespace kestrum {

// Counts a read() under way, so that the destructor can wait for it.
class Catalog::ReadUnderWay {
 public:
  explicit ReadUnderWay(Catalog& catalog) : catalog_(catalog) {
    std::lock_guard lock(catalog_.mu_);
    ++catalog_.readsUnderWay_;
  }
  ~ReadUnderWay() {
    // Notified under the lock: once it is released the destructor may run.
    std::lock_guard lock(catalog_.mu_);
    if (--catalog_.readsUnderWay_ == 0) catalog_.changed_.notify_all();
  }
  ReadUnderWay(const ReadUnderWay&) = delete;
  ReadUnderWay& operator=(const ReadUnderWay&) = delete;

 private:
  Catalog& catalog_;
};

// Holds one analysis slot until the end of its scope.
class Catalog::Slot {
 public:
  explicit Slot(Catalog& catalog) : catalog_(catalog) {
    std::unique_lock lock(catalog_.mu_);
    catalog_.changed_.wait(lock, [&] { return catalog_.freeSlots_ > 0; });
    --catalog_.freeSlots_;
  }
  ~Slot() {
    std::lock_guard lock(catalog_.mu_);
    ++catalog_.freeSlots_;
    catalog_.changed_.notify_all();
  }
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;

 private:
  Catalog& catalog_;
};

// Completes an in-flight entry on every way out of the request that made
// it, an exception included: the entry leaves inFlight_ and its waiters
// wake with whatever result it holds by then.
class Catalog::Completion {
 public:
  Completion(Catalog& catalog, DemoID id, std::shared_ptr<catalogEntry> entry)
      : catalog_(catalog), id_(std::move(id)), entry_(std::move(entry)) {}
  ~Completion() {
    std::lock_guard lock(catalog_.mu_);
    catalog_.inFlight_.erase(id_);
    entry_->done = true;
    catalog_.changed_.notify_all();
  }
  Completion(const Completion&) = delete;
  Completion& operator=(const Completion&) = delete;

 private:
  Catalog& catalog_;
  const DemoID id_;
  const std::shared_ptr<catalogEntry> entry_;
};

// Marks one cache file as being read or written for the scope's length,
// after waiting while the sweep removes that very file.
class Catalog::FileUse {
 public:
  FileUse(Catalog& catalog, const DemoID& id) : catalog_(catalog), id_(id) {
    std::unique_lock lock(catalog_.mu_);
    catalog_.changed_.wait(lock, [&] { return catalog_.evicting_ != id_; });
    ++catalog_.filesInUse_[id_];
  }
  ~FileUse() {
    std::lock_guard lock(catalog_.mu_);
    if (--catalog_.filesInUse_[id_] == 0) catalog_.filesInUse_.erase(id_);
  }
  FileUse(const FileUse&) = delete;
  FileUse& operator=(const FileUse&) = delete;

 private:
  Catalog& catalog_;
  const DemoID& id_;
};

namespace {

// A sweep leaves the cache at this share of its limit, so that the writes
// after it do not each start another sweep over thousands of files.
constexpr uint64_t sweepTarget(uint64_t limit) { return limit - limit / 10; }

// A demo's file is touched at most this often: the page reads the same
// analysis on every action on it, and the order of use needs no finer grain.
constexpr auto kUseRecordedEvery = std::chrono::minutes(1);

Error interrupted(const std::exception* e) {
  return Error(Text(Message::AnalysisInterrupted).with(e ? e->what() : "unknown failure"));
}

}  // namespace

Catalog::~Catalog() {
  {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [&] { return readsUnderWay_ == 0; });
    stopping_ = true;
    changed_.notify_all();
  }
  if (upkeep_.joinable()) upkeep_.join();
}

std::filesystem::path Catalog::cacheFile(const DemoID& id) const {
  return root_ / toFsPath(id.text() + ".json");
}

Result<Demo> Catalog::read(const Source& source) {
  // Only a listed identifier may name a cache file.
  if (!source.ID.isListed()) return fail(Message::BadDemoID);
  const DemoID* id = &source.ID;
  try {
    ReadUnderWay underWay(*this);
    if (auto cached = readCached(*id, source)) return cached;
    return analyseShared(*id, source);
  } catch (const std::exception& e) {
    return fail(interrupted(&e));
  } catch (...) {
    return fail(interrupted(nullptr));
  }
}

Result<Demo> Catalog::readCached(const DemoID& id, const Source& source) {
  FileUse use(*this, id);
  Demo cached;
  KESTRUM_TRY(readJSON(cacheFile(id), cached, kMaxCacheFileBytes));
  if (cached.ID != id || cached.CacheVersion != kCacheVersion) return fail("no cache");
  // The sweep's record of use; a file that cannot be touched is only
  // removed a little earlier than its turn.
  if (useToRecord(id)) (void)fileio::touch(cacheFile(id));
  cached.Name = source.Name;
  cached.Path = source.Path;
  cached.ModifiedNs = source.ModifiedNs;  // as a fresh analysis carries it
  return cached;
}

Result<Demo> Catalog::analyseShared(const DemoID& id, const Source& source) {
  std::shared_ptr<catalogEntry> entry;
  {
    std::unique_lock lock(mu_);
    if (auto it = inFlight_.find(id); it != inFlight_.end()) {
      entry = it->second;
      ++waiting_;
      changed_.wait(lock, [&] { return entry->done; });
      --waiting_;
      lock.unlock();
      return entry->result;
    }
    entry = std::make_shared<catalogEntry>();
    entry->result = fail(interrupted(nullptr));
    inFlight_.emplace(id, entry);
  }
  Completion completion(*this, id, entry);
  try {
    entry->result = analyseAndStore(id, source);
  } catch (const std::exception& e) {
    entry->result = fail(interrupted(&e));
  }
  return entry->result;
}

Result<Demo> Catalog::analyseAndStore(const DemoID& id, const Source& source) {
  Result<Demo> result = [&] {
    Slot slot(*this);
    return runInBackground([&] { return analyze_(source); });
  }();
  // Written before the entry leaves inFlight_: a request that arrives after
  // that finds the file. A cache that cannot be written, or is lost or torn
  // by a power cut, only costs a later analysis, so it does not wait for
  // the disk (and keeps the stars' flushes from queueing behind it).
  if (result) store(id, *result);
  return result;
}

void Catalog::store(const DemoID& id, const Demo& demo) {
  FileUse use(*this, id);
  if (!writeJSON(cacheFile(id), demo, Durability::rebuildable)) return;
  std::error_code ec;
  const uint64_t bytes = std::filesystem::file_size(cacheFile(id), ec);
  std::lock_guard lock(mu_);
  cacheBytes_ += ec ? 0 : bytes;
  bytesWritten_ += ec ? 0 : bytes;
  if (cacheBytes_ > cacheLimitBytes_) {
    sweepWanted_ = true;
    changed_.notify_all();
  }
}

bool Catalog::useToRecord(const DemoID& id) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mu_);
  auto [it, first] = lastRecorded_.try_emplace(id, now);
  if (!first && now - it->second < kUseRecordedEvery) return false;
  it->second = now;
  return true;
}

bool Catalog::evict(const DemoID& id) {
  {
    std::lock_guard lock(mu_);
    if (stopping_ || inFlight_.contains(id) || filesInUse_.contains(id)) return false;
    evicting_ = id;
  }
  const std::error_code error = fileio::removeFile(cacheFile(id));
  std::lock_guard lock(mu_);
  evicting_.reset();
  changed_.notify_all();
  return !error;
}

CacheSweep Catalog::sweepCache() {
  CacheSweep sweep;
  const auto now = std::filesystem::file_time_type::clock::now();
  sweep.leftovers = removeLeftoverFiles(dataFolder_, now);

  // Taken before the listing: a file written while the sweep lists may be
  // counted twice below, never lost; at worst the next sweep comes early.
  uint64_t writtenBefore = 0;
  {
    std::lock_guard lock(mu_);
    writtenBefore = bytesWritten_;
  }
  // The cache folder's leftovers go in the same pass as its listing.
  const std::vector<CacheFile> files =
      listCacheFiles(root_, now, [&](const std::filesystem::directory_entry& entry) {
        if (removeIfLeftover(entry, now)) ++sweep.leftovers;
      });
  if (duringSweep_) duringSweep_();
  sweep.files = files.size();
  for (const CacheFile& file : files) sweep.bytes += file.bytes;
  uint64_t left = sweep.bytes;
  if (sweep.bytes > cacheLimitBytes_) {
    for (const CacheFile& file : leastRecentlyUsedBeyond(files, sweepTarget(cacheLimitBytes_))) {
      if (!evict(file.id)) continue;
      ++sweep.removed;
      sweep.removedBytes += file.bytes;
      left -= file.bytes;
    }
  }
  std::lock_guard lock(mu_);
  cacheBytes_ = left + (bytesWritten_ - writtenBefore);
  return sweep;
}

uint64_t Catalog::countedCacheBytes() const {
  std::lock_guard lock(mu_);
  return cacheBytes_;
}

void Catalog::startCacheUpkeep(std::chrono::milliseconds delay) {
  if (upkeep_.joinable()) return;
  try {
    upkeep_ = std::thread([this, delay] { keepCacheUnderLimit(delay); });
  } catch (const std::system_error&) {
    // No thread to be had: the cache goes unswept, as before there was upkeep.
  }
}

void Catalog::keepCacheUnderLimit(std::chrono::milliseconds delay) {
  lowerThisThreadPriority();
  std::unique_lock lock(mu_);
  changed_.wait_for(lock, delay, [&] { return stopping_; });
  while (!stopping_) {
    sweepWanted_ = false;
    lock.unlock();
    try {
      (void)sweepCache();
    } catch (...) {
      // Out of memory listing the folder: the next write asks again.
    }
    lock.lock();
    changed_.wait(lock, [&] { return stopping_ || sweepWanted_; });
  }
}

size_t Catalog::analysesUnderWay() const {
  std::lock_guard lock(mu_);
  return inFlight_.size();
}

size_t Catalog::waitingRequests() const {
  std::lock_guard lock(mu_);
  return waiting_;
}

Result<std::unique_ptr<Catalog>> newCatalog(const std::filesystem::path& dataFolder,
                                            AnalyzeFunction analyze, uint64_t cacheLimitBytes) {
  std::filesystem::path root = dataFolder / "demo-cache";
  KESTRUM_TRY(makePrivateDir(root));
  return std::unique_ptr<Catalog>(
      new Catalog(dataFolder, std::move(root), std::move(analyze), cacheLimitBytes));
}

}  // namespace kestrum
