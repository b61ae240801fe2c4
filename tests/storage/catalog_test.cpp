#include "storage/catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <new>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "analysis/records_json.h"
#include "storage/cache_files.h"
#include "temp_folder.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

constexpr char kID[] = "00112233445566778899aabbccddeeff";
constexpr char kOtherID[] = "ffeeddccbbaa99887766554433221100";

Demo analysedDemo(const std::string& id, const std::string& name, const std::string& path = "") {
  Demo demo;
  demo.ID = DemoID::unchecked(id);
  demo.Name = name;
  demo.Path = path;
  demo.Map = "de_nuke";
  demo.Rounds = 3;
  demo.TickRate = 64;
  Moment moment;
  moment.ID = id + "-1";
  moment.Player = "Partridge";
  moment.Side = "CT";
  moment.Kills = {Frag{.Tick = 100, .Victim = "Bot", .Weapon = "AK-47"}, Frag{.Tick = 120, .Victim = "Bot2"}};
  demo.Moments = {moment};
  demo.CacheVersion = kCacheVersion;
  return demo;
}

// Counts its runs; while `hold` is set, each run blocks until its demo is
// released, so tests decide when analyses end.
class FakeAnalysis {
 public:
  bool hold = false;
  bool failing = false;
  bool throwing = false;  // throws std::bad_alloc instead of answering

  AnalyzeFunction function() {
    return [this](const Source& source) { return run(source.ID.text(), source.Name, source.Path); };
  }

  // Lets every run end, now and later.
  void releaseAll() {
    std::lock_guard lock(mu_);
    hold = false;
    changed_.notify_all();
  }

  void release(const std::string& id) {
    std::lock_guard lock(mu_);
    released_.insert(id);
    changed_.notify_all();
  }

  // Waits (at most ten seconds) until `ready` holds under the fake's lock.
  template <class Ready>
  bool waitUntil(Ready ready) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return ready(*this); });
  }

  std::vector<std::string> startedSoFar() {
    std::lock_guard lock(mu_);
    return started;
  }

  int calls = 0;
  int running = 0;
  int maxRunning = 0;
  std::vector<std::string> started;

 private:
  Result<Demo> run(const std::string& id, const std::string& name, const std::string& path) {
    std::unique_lock lock(mu_);
    ++calls;
    maxRunning = std::max(maxRunning, ++running);
    started.push_back(id);
    changed_.notify_all();
    changed_.wait(lock, [&] { return !hold || released_.contains(id); });
    --running;
    changed_.notify_all();
    if (throwing) throw std::bad_alloc();
    if (failing) return fail("демка без раундов");
    return analysedDemo(id, name, path);
  }

  std::mutex mu_;
  std::condition_variable changed_;
  std::set<std::string> released_;
};

// Releases every analysis when a test ends, also on a failed assertion, so
// that the reads it waits for can finish. Declare it after the futures.
class ReleaseAtEnd {
 public:
  explicit ReleaseAtEnd(FakeAnalysis& fake) : fake_(fake) {}
  ~ReleaseAtEnd() { fake_.releaseAll(); }

 private:
  FakeAnalysis& fake_;
};

// Polls a state of the catalog that has no signal of its own.
template <class Ready>
bool pollUntil(Ready ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

std::unique_ptr<Catalog> makeCatalog(const fs::path& data, FakeAnalysis& fake) {
  auto catalog = newCatalog(data, fake.function());
  EXPECT_TRUE(catalog) << catalog.error().message();
  return std::move(*catalog);
}

TEST(Catalog, SimultaneousReadsShareOneAnalysis) {
  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "failing analysis" : "successful analysis");
    TempFolder dir;
    FakeAnalysis fake;
    fake.hold = true;
    fake.failing = failing;
    auto catalog = makeCatalog(dir.path(), fake);

    const auto read = [&] { return catalog->read({DemoID::unchecked(kID), "a.dem", "/d/a.dem"}); };
    std::vector<std::future<Result<Demo>>> reads;
    ReleaseAtEnd releaseAtEnd(fake);
    reads.push_back(std::async(std::launch::async, read));
    ASSERT_TRUE(fake.waitUntil([](const FakeAnalysis& f) { return f.running == 1; }));
    reads.push_back(std::async(std::launch::async, read));
    ASSERT_TRUE(pollUntil([&] { return catalog->waitingRequests() == 1; }));
    fake.release(kID);

    const Result<Demo> a = reads[0].get();
    const Result<Demo> b = reads[1].get();
    EXPECT_EQ(fake.calls, 1);
    ASSERT_EQ(a.has_value(), !failing);
    ASSERT_EQ(b.has_value(), !failing);
    if (failing) {
      EXPECT_EQ(a.error().message(), "демка без раундов");
      EXPECT_EQ(b.error().message(), a.error().message());
      // Failures are not kept: the next read analyses again.
      EXPECT_FALSE(fs::exists(dir / "demo-cache" / (std::string(kID) + ".json")));
      EXPECT_FALSE(catalog->read({DemoID::unchecked(kID), "a.dem", "/d/a.dem"}));
      EXPECT_EQ(fake.calls, 2);
    } else {
      EXPECT_EQ(*a, *b);
      EXPECT_EQ(a->Path, "/d/a.dem");
    }
    EXPECT_EQ(catalog->analysesUnderWay(), 0u);
  }
}

// An exception between registering an analysis and completing it must not
// leave the demo in flight: the request and its waiters get an error, and
// the next read analyses again instead of waiting for good.
TEST(Catalog, ThrowingAnalysisCompletesItsEntry) {
  TempFolder dir;
  FakeAnalysis fake;
  fake.hold = true;
  fake.throwing = true;
  auto catalog = makeCatalog(dir.path(), fake);

  const auto read = [&] { return catalog->read({DemoID::unchecked(kID), "a.dem", "/d/a.dem"}); };
  std::vector<std::future<Result<Demo>>> reads;
  ReleaseAtEnd releaseAtEnd(fake);
  reads.push_back(std::async(std::launch::async, read));
  ASSERT_TRUE(fake.waitUntil([](const FakeAnalysis& f) { return f.running == 1; }));
  reads.push_back(std::async(std::launch::async, read));
  ASSERT_TRUE(pollUntil([&] { return catalog->waitingRequests() == 1; }));
  fake.release(kID);
  for (auto& r : reads) {
    const Result<Demo> demo = r.get();
    ASSERT_FALSE(demo);
    EXPECT_EQ(demo.error().message().rfind("Анализ демки прерван: ", 0), 0u) << demo.error().message();
  }
  EXPECT_EQ(catalog->analysesUnderWay(), 0u);

  fake.throwing = false;
  EXPECT_TRUE(read());
  EXPECT_EQ(fake.calls, 2);
}

// Only the listing's identifiers may name a cache file.
TEST(Catalog, RefusesIdentifiersThatAreNotThirtyTwoHexDigits) {
  TempFolder dir;
  FakeAnalysis fake;
  auto catalog = makeCatalog(dir / "data", fake);
  writeFile(dir / "data" / "secret.json", json::encode(analysedDemo(kID, "x.dem")).value());
  for (const std::string& id : std::vector<std::string>{"", "../secret", "..\\secret", "00112233445566778899AABBCCDDEEFF",
                               "00112233445566778899aabbccddeef", "00112233445566778899aabbccddeeff0",
                               "00112233445566778899aabbccddeefg", std::string(kID) + ".json"}) {
    const auto demo = catalog->read({DemoID::unchecked(id), "x.dem", "/d/x.dem"});
    ASSERT_FALSE(demo) << id;
    EXPECT_EQ(demo.error().message(), "Неверный идентификатор демки.") << id;
  }
  EXPECT_EQ(fake.calls, 0);
  EXPECT_TRUE(fs::is_empty(dir / "data" / "demo-cache"));
}

// A cache file of absurd size (here sparse) is no cache: read with a bound,
// never reserved whole.
TEST(Catalog, HugeCacheFileCountsAsNoCache) {
  TempFolder dir;
  FakeAnalysis fake;
  auto catalog = makeCatalog(dir.path(), fake);
  const fs::path file = dir / "demo-cache" / (std::string(kID) + ".json");
  writeFile(file, "{");
  std::error_code sparse;
  fs::resize_file(file, uint64_t{256} << 30, sparse);
  if (sparse) GTEST_SKIP() << "no sparse file here: " << sparse.message();

  const auto demo = catalog->read({DemoID::unchecked(kID), "a.dem", "/d/a.dem"});
  ASSERT_TRUE(demo) << demo.error().message();
  EXPECT_EQ(fake.calls, 1);
  EXPECT_LT(fs::file_size(file), 4096u);  // replaced by the fresh analysis
}

// The owner may drop the catalog while a request is being analysed: the
// destructor waits for it.
TEST(Catalog, DestructionWaitsForReadsUnderWay) {
  TempFolder dir;
  FakeAnalysis fake;
  fake.hold = true;
  auto catalog = makeCatalog(dir.path(), fake);
  std::atomic<bool> destroyed{false};
  std::future<Result<Demo>> reading;
  std::future<void> destroying;
  ReleaseAtEnd releaseAtEnd(fake);
  reading = std::async(std::launch::async, [&] { return catalog->read({DemoID::unchecked(kID), "a.dem", ""}); });
  ASSERT_TRUE(fake.waitUntil([](const FakeAnalysis& f) { return f.running == 1; }));

  destroying = std::async(std::launch::async, [&] {
    catalog.reset();
    destroyed = true;
  });
  EXPECT_EQ(destroying.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  EXPECT_FALSE(destroyed);
  fake.release(kID);
  destroying.get();
  EXPECT_TRUE(reading.get());
}

TEST(Catalog, RunsAtMostTwoAnalysesAtOnce) {
  TempFolder dir;
  FakeAnalysis fake;
  fake.hold = true;
  auto catalog = makeCatalog(dir.path(), fake);

  const std::vector<std::string> ids = {kID, kOtherID, "0000000000000000000000000000000a"};
  std::vector<std::future<Result<Demo>>> reads;
  ReleaseAtEnd releaseAtEnd(fake);
  for (const std::string& id : ids) {
    reads.push_back(std::async(std::launch::async, [&, id] { return catalog->read({DemoID::unchecked(id), id + ".dem", ""}); }));
  }
  ASSERT_TRUE(fake.waitUntil([](const FakeAnalysis& f) { return f.running >= 2; }));
  ASSERT_TRUE(pollUntil([&] { return catalog->analysesUnderWay() == 3; }));
  // The third demo is admitted but waits for a slot.
  const std::vector<std::string> started = fake.startedSoFar();
  ASSERT_EQ(started.size(), 2u);
  fake.release(started[0]);
  ASSERT_TRUE(fake.waitUntil([](const FakeAnalysis& f) { return f.started.size() == 3; }));
  for (const std::string& id : ids) fake.release(id);
  for (auto& r : reads) EXPECT_TRUE(r.get());
  EXPECT_EQ(fake.calls, 3);
  EXPECT_EQ(fake.maxRunning, 2);
}

TEST(Catalog, TrustsOnlyCacheFilesOfThisDemoAndVersion) {
  Demo v8 = analysedDemo(kID, "old.dem");
  v8.CacheVersion = 8;
  const std::string valid = json::encode(analysedDemo(kID, "stored.dem")).value();
  const struct {
    const char* name;
    std::string content;
    bool analysed;
  } cases[] = {
      {"valid", valid, false},
      {"version 8", json::encode(v8).value(), true},
      {"another demo's", json::encode(analysedDemo(kOtherID, "other.dem")).value(), true},
      {"truncated", valid.substr(0, valid.size() / 2), true},
      {"not JSON", "cache", true},
      // What a power cut can leave of a cache file, which is not flushed.
      {"empty", "", true},
      {"zeros", std::string(4096, '\0'), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    FakeAnalysis fake;
    auto catalog = makeCatalog(dir.path(), fake);
    const fs::path file = dir / "demo-cache" / (std::string(kID) + ".json");
    writeFile(file, c.content);

    const auto demo = catalog->read({DemoID::unchecked(kID), "given.dem", "/demos/given.dem"});
    ASSERT_TRUE(demo) << demo.error().message();
    EXPECT_EQ(fake.calls, c.analysed ? 1 : 0);
    // The name and path are the request's, never the stored ones.
    EXPECT_EQ(demo->Name, "given.dem");
    EXPECT_EQ(demo->Path, "/demos/given.dem");
    EXPECT_EQ(demo->Moments.size(), 1u);

    Demo stored;
    ASSERT_TRUE(json::decode(readFile(file), stored));
    EXPECT_EQ(stored.ID.text(), kID);
    EXPECT_EQ(stored.CacheVersion, kCacheVersion);
    EXPECT_EQ(readFile(file).find("/demos/"), std::string::npos);  // no path in the cache
  }
}

TEST(Catalog, CreatesItsPrivateCacheFolder) {
  TempFolder dir;
  FakeAnalysis fake;
  ASSERT_TRUE(makeCatalog(dir / "data", fake));
  EXPECT_TRUE(fs::is_directory(dir / "data" / "demo-cache"));
#ifndef _WIN32
  EXPECT_EQ(fs::status(dir / "data" / "demo-cache").permissions() & fs::perms::all, fs::perms::owner_all);
#endif

  writeFile(dir / "file", "not a folder");
  auto refused = newCatalog(dir / "file", fake.function());
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().code()) << refused.error().message();
}

// The cache's upkeep. Cache files are given ages an hour apart, so that the
// order holds on file systems that keep whole seconds.
class CatalogCache : public ::testing::Test {
 protected:
  static std::string idOf(int n) {
    char id[33];
    std::snprintf(id, sizeof id, "%032x", n);
    return id;
  }
  fs::path cacheFile(const std::string& name) const { return dir_ / "demo-cache" / name; }
  // A cache entry of `bytes` bytes last used `hoursAgo` hours ago.
  void addEntry(const std::string& id, size_t bytes, int hoursAgo) const {
    writeFile(cacheFile(id + ".json"), std::string(bytes, 'x'));
    age(id + ".json", hoursAgo);
  }
  void age(const std::string& name, int hoursAgo) const {
    fs::last_write_time(cacheFile(name), fs::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
  }
  std::set<std::string> entriesLeft() const {
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir_ / "demo-cache")) left.insert(entry.path().filename().string());
    return left;
  }
  std::unique_ptr<Catalog> catalogWithLimit(uint64_t bytes) {
    auto catalog = newCatalog(dir_.path(), fake_.function(), bytes);
    EXPECT_TRUE(catalog) << catalog.error().message();
    return std::move(*catalog);
  }

  TempFolder dir_;
  FakeAnalysis fake_;
};

TEST_F(CatalogCache, SweepRemovesTheLeastRecentlyUsedDownToNineTenthsOfTheLimit) {
  const struct {
    const char* name;
    uint64_t limit;
    size_t removed;  // the oldest ones
  } cases[] = {
      {"under the limit", 1000, 0},
      {"exactly at the limit", 500, 0},
      // 500 bytes over a limit of 450: down to 405 takes one 100-byte file.
      {"just over", 450, 1},
      {"down to nine tenths, not to the limit", 420, 2},
      {"a limit below one file", 50, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "demo-cache");
    auto catalog = catalogWithLimit(c.limit);
    // Written out of age order, so that neither the name nor the writing
    // order is what the sweep goes by.
    for (const int n : {3, 1, 5, 2, 4}) addEntry(idOf(n), 100, 10 - n);
    const CacheSweep sweep = catalog->sweepCache();
    EXPECT_EQ(sweep.files, 5u);
    EXPECT_EQ(sweep.bytes, 500u);
    EXPECT_EQ(sweep.removed, c.removed);
    EXPECT_EQ(sweep.removedBytes, 100 * c.removed);
    std::set<std::string> expected;
    for (int n = static_cast<int>(c.removed) + 1; n <= 5; ++n) expected.insert(idOf(n) + ".json");
    EXPECT_EQ(entriesLeft(), expected);
  }
}

TEST_F(CatalogCache, LeavesFilesThatAreNoEntriesAlone) {
  auto catalog = catalogWithLimit(100);
  addEntry(idOf(1), 200, 1);
  // Older and larger than the entry, yet neither counted nor removed.
  const char* foreign[] = {
      "notes.txt", ".moment-12x.tmp", "00112233445566778899AABBCCDDEEFF.json",
      "00112233445566778899aabbccddeef.json", "00112233445566778899aabbccddeeff.json.bak",
  };
  for (const char* name : foreign) {
    writeFile(cacheFile(name), std::string(1000, 'y'));
    age(name, 100);
  }
  fs::create_directory(cacheFile(idOf(2) + ".json"));  // a folder named like an entry
  const CacheSweep sweep = catalog->sweepCache();
  EXPECT_EQ(sweep.files, 1u);
  EXPECT_EQ(sweep.bytes, 200u);
  EXPECT_EQ(sweep.removed, 1u);
  std::set<std::string> expected(std::begin(foreign), std::end(foreign));
  expected.insert(idOf(2) + ".json");
  EXPECT_EQ(entriesLeft(), expected);

#ifndef _WIN32
  // A cache folder the sweep cannot read: nothing found, nothing removed.
  fs::permissions(dir_ / "demo-cache", fs::perms::owner_write | fs::perms::owner_exec);
  EXPECT_EQ(catalog->sweepCache().files, 0u);
  fs::permissions(dir_ / "demo-cache", fs::perms::owner_all);
#endif
}

TEST_F(CatalogCache, SweepRemovesTheLeftoversOfCutShortWritesOnceAnHourOld) {
  auto catalog = catalogWithLimit(1ull << 30);
  const fs::path data = dir_.path();
  const fs::path cache = dir_ / "demo-cache";
  const auto now = fs::file_time_type::clock::now();
  const struct {
    const char* name;
    std::chrono::minutes age;  // negative: dated in the future
    bool removed;
  } cases[] = {
      {".moment-1.tmp", std::chrono::minutes(61), true},
      {".moment-2.tmp", std::chrono::minutes(59), false},  // a write may still be under way
      {".moment-3.tmp", -std::chrono::minutes(24 * 60), false},  // the future counts as now
      {".moment-.tmp", std::chrono::minutes(600), false},
      {".moment-4x.tmp", std::chrono::minutes(600), false},
      {"moment-5.tmp", std::chrono::minutes(600), false},
  };
  for (const fs::path& folder : {data, cache}) {
    for (const auto& c : cases) {
      writeFile(folder / c.name, "{\"half\":");
      fs::last_write_time(folder / c.name, now - c.age);
    }
  }
  fs::create_directory(cache / ".moment-6.tmp");
  // Windows sets no folder's time this way; there the folder is new.
  std::error_code ignored;
  fs::last_write_time(cache / ".moment-6.tmp", now - std::chrono::hours(5), ignored);
  addEntry(idOf(1), 100, 5);

  const CacheSweep sweep = catalog->sweepCache();
  EXPECT_EQ(sweep.leftovers, 2u);
  EXPECT_EQ(sweep.files, 1u);  // leftovers are no entries
  for (const fs::path& folder : {data, cache}) {
    for (const auto& c : cases) EXPECT_EQ(fs::exists(folder / c.name), !c.removed) << folder << " " << c.name;
  }
  EXPECT_TRUE(fs::is_directory(cache / ".moment-6.tmp"));
  EXPECT_TRUE(fs::exists(cacheFile(idOf(1) + ".json")));
}

TEST_F(CatalogCache, ASweepCountsTheFilesWrittenWhileItRan) {
  auto catalog = catalogWithLimit(1ull << 30);
  addEntry(idOf(1), 100, 5);
  catalog->setDuringSweep([&] { ASSERT_TRUE(catalog->read({DemoID::unchecked(kID), "a.dem", "/demos/a.dem"})); });
  (void)catalog->sweepCache();
  const uint64_t written = fs::file_size(cacheFile(std::string(kID) + ".json"));
  EXPECT_EQ(catalog->countedCacheBytes(), 100 + written);
}

TEST_F(CatalogCache, AModificationTimeInTheFutureCountsAsNow) {
  const auto now = fs::file_time_type::clock::now();
  addEntry(idOf(1), 100, -24 * 365);
  const auto files = listCacheFiles(dir_ / "demo-cache", now);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].used, now);
}

TEST_F(CatalogCache, ATrustedReadMarksItsFileAsUsed) {
  auto catalog = catalogWithLimit(1);  // anything over: the sweep keeps nothing unused
  const std::string stored = json::encode(analysedDemo(kID, "a.dem")).value();
  Demo v8 = analysedDemo(kOtherID, "b.dem");
  v8.CacheVersion = 8;
  writeFile(cacheFile(std::string(kID) + ".json"), stored);
  writeFile(cacheFile(std::string(kOtherID) + ".json"), json::encode(v8).value());
  age(std::string(kID) + ".json", 2);
  age(std::string(kOtherID) + ".json", 1);

  ASSERT_TRUE(catalog->read({DemoID::unchecked(kID), "a.dem", "/demos/a.dem"}));
  const auto touched = fs::last_write_time(cacheFile(std::string(kID) + ".json"));
  EXPECT_GT(touched, fs::file_time_type::clock::now() - std::chrono::minutes(10));
  // A file that is not trusted is no use of it.
  fake_.failing = true;
  ASSERT_FALSE(catalog->read({DemoID::unchecked(kOtherID), "b.dem", "/demos/b.dem"}));
  EXPECT_LT(fs::last_write_time(cacheFile(std::string(kOtherID) + ".json")),
            fs::file_time_type::clock::now() - std::chrono::minutes(10));

  const auto files = listCacheFiles(dir_ / "demo-cache");
  const auto order = leastRecentlyUsedBeyond(files, stored.size());
  ASSERT_EQ(order.size(), 1u);
  EXPECT_EQ(order[0].id.text(), kOtherID);
}

TEST_F(CatalogCache, KeepsTheFileOfADemoUnderAnalysis) {
  auto catalog = catalogWithLimit(1);
  // A stale file (another version) of the demo being analysed anew: the
  // oldest, yet the analysis will write it.
  Demo v8 = analysedDemo(kID, "a.dem");
  v8.CacheVersion = 8;
  writeFile(cacheFile(std::string(kID) + ".json"), json::encode(v8).value());
  age(std::string(kID) + ".json", 5);
  addEntry(idOf(7), 100, 1);

  fake_.hold = true;
  auto reading = std::async(std::launch::async, [&] { return catalog->read({DemoID::unchecked(kID), "a.dem", "/demos/a.dem"}); });
  ReleaseAtEnd release(fake_);
  ASSERT_TRUE(fake_.waitUntil([](FakeAnalysis& f) { return f.running == 1; }));

  const CacheSweep sweep = catalog->sweepCache();
  EXPECT_EQ(sweep.files, 2u);
  EXPECT_EQ(sweep.removed, 1u);
  EXPECT_EQ(entriesLeft(), std::set<std::string>{std::string(kID) + ".json"});

  fake_.releaseAll();
  ASSERT_TRUE(reading.get());
  Demo stored;
  ASSERT_TRUE(json::decode(readFile(cacheFile(std::string(kID) + ".json")), stored));
  EXPECT_EQ(stored.CacheVersion, kCacheVersion);
}

TEST_F(CatalogCache, UpkeepSweepsAfterStartAndWhenWritesPassTheLimit) {
  const uint64_t entryBytes = json::encode(analysedDemo(idOf(1), "")).value().size();
  // Room for three and a half entries: the fourth write starts a sweep,
  // which leaves three.
  auto catalog = catalogWithLimit(entryBytes * 7 / 2);
  for (int n = 100; n < 105; ++n) addEntry(idOf(n), entryBytes, 50);
  catalog->startCacheUpkeep(std::chrono::milliseconds(0));
  ASSERT_TRUE(pollUntil([&] { return listCacheFiles(dir_ / "demo-cache").size() == 3; }));

  for (int n = 1; n <= 4; ++n) {
    ASSERT_TRUE(catalog->read({DemoID::unchecked(idOf(n)), "d.dem", "/demos/d.dem"}));
  }
  ASSERT_TRUE(pollUntil([&] {
    const auto files = listCacheFiles(dir_ / "demo-cache");
    // The three left are written ones: every file from before is older.
    return files.size() == 3 && std::ranges::all_of(files, [&](const CacheFile& f) { return f.id.text() <= idOf(4); });
  }));
  EXPECT_EQ(fake_.calls, 4);
}

TEST_F(CatalogCache, DestructionStopsAWaitingUpkeep) {
  auto catalog = catalogWithLimit(1);
  catalog->startCacheUpkeep(std::chrono::hours(1));
  const auto start = std::chrono::steady_clock::now();
  catalog.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace kestrum
