#include "storage/catalog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <new>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "analysis/records_json.h"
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

}  // namespace
}  // namespace kestrum
