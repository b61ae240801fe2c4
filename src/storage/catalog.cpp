#include "storage/catalog.h"

#include <utility>

#include "base/path_rules.h"
#include "storage/json_file.h"
#include "storage/records_json.h"

namespace kestrum {
namespace {

// Holds one analysis slot until the end of its scope.
class Slot {
 public:
  explicit Slot(std::counting_semaphore<2>& workers) : workers_(workers) { workers_.acquire(); }
  ~Slot() { workers_.release(); }
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;

 private:
  std::counting_semaphore<2>& workers_;
};

}  // namespace

std::filesystem::path Catalog::cacheFile(const std::string& id) const {
  return root_ / toFsPath(id + ".json");
}

Result<Demo> Catalog::read(const std::string& id, const std::string& name,
                           const std::string& path) {
  Demo cached;
  if (readJSON(cacheFile(id), cached) && cached.ID == id && cached.CacheVersion == kCacheVersion) {
    cached.Name = name;
    cached.Path = path;
    return cached;
  }
  return analyseShared(id, name, path);
}

Result<Demo> Catalog::analyseShared(const std::string& id, const std::string& name,
                                    const std::string& path) {
  std::shared_ptr<catalogEntry> entry;
  {
    std::unique_lock lock(mu_);
    if (auto it = inFlight_.find(id); it != inFlight_.end()) {
      entry = it->second;
      ++waiting_;
      lock.unlock();
      entry->done.wait();
      lock.lock();
      --waiting_;
      lock.unlock();
      return entry->result;
    }
    entry = std::make_shared<catalogEntry>();
    inFlight_.emplace(id, entry);
  }

  {
    Slot slot(workers_);
    entry->result = analyze_(id, name, path);
  }
  if (entry->result) {
    // A cache that cannot be written only costs a later analysis.
    (void)writeJSON(cacheFile(id), *entry->result);
  }

  {
    std::lock_guard lock(mu_);
    inFlight_.erase(id);
    // Counted down under the lock, after the entry left inFlight_: a request
    // that arrives now finds the cache file instead.
    entry->done.count_down();
  }
  return entry->result;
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
                                            AnalyzeFunction analyze) {
  std::filesystem::path root = dataFolder / "demo-cache";
  KESTRUM_TRY(makePrivateDir(root));
  return std::unique_ptr<Catalog>(new Catalog(std::move(root), std::move(analyze)));
}

}  // namespace kestrum
