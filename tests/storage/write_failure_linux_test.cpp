// Writes that fail half-way, made real with a file-size limit: the system
// accepts the first bytes of the temporary file and refuses the rest.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "storage/catalog.h"
#include "storage/session_store.h"
#include "storage/sessions_json.h"
#include "temp_folder.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempFolder;

// Limits the size of every file this process writes while it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);  // a failed write instead of a killed process
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

bool hasTemporaryFiles(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().rfind(".moment-", 0) == 0) return true;
  }
  return false;
}

TEST(WriteFailure, SessionStoreKeepsMemoryAndFile) {
  TempFolder dir;
  auto store = std::move(newStore(dir.path()).value());
  ASSERT_TRUE(store->change("", nullptr));
  const std::string fileBefore = readFile(dir / "sessions.json");
  const std::string memoryBefore = json::encode(store->list()).value();

  const auto bigEdit = [](Session& s, sessionData& data) {
    for (int i = 0; i < 200; ++i) s.Rejected = withEntry(s.Rejected, "moment-" + std::to_string(i), true);
    data.rememberFolder("/somewhere/else");
  };
  Result<Session> changed;
  {
    FileSizeLimit limit(fileBefore.size() + 64);
    changed = store->change("0001", bigEdit);
  }
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().message().rfind("Не удалось сохранить сессию: ", 0), 0u)
      << changed.error().message();
  EXPECT_TRUE(changed.error().is(std::errc::file_too_large)) << changed.error().message();
  EXPECT_EQ(json::encode(store->list()).value(), memoryBefore);
  EXPECT_EQ(readFile(dir / "sessions.json"), fileBefore);
  EXPECT_FALSE(hasTemporaryFiles(dir.path()));

  // The store goes on from the state before the failure.
  ASSERT_TRUE(store->change("0001", bigEdit));
  EXPECT_EQ(store->get("0001")->Rejected->size(), 200u);
}

TEST(WriteFailure, CatalogReturnsTheAnalysisWithoutACache) {
  TempFolder dir;
  int analyses = 0;
  auto catalog = std::move(newCatalog(dir.path(), [&](const Source& source) -> Result<Demo> {
                              ++analyses;
                              Demo demo;
                              demo.ID = source.ID;
                              demo.Name = source.Name;
                              demo.Match = std::string(4096, 'x');
                              demo.CacheVersion = kCacheVersion;
                              return demo;
                            }).value());
  const std::string id = "0123456789abcdef0123456789abcdef";
  {
    FileSizeLimit limit(1024);
    const auto demo = catalog->read({DemoID::unchecked(id), "a.dem", "/demos/a.dem"});
    ASSERT_TRUE(demo) << demo.error().message();
    EXPECT_EQ(demo->Match.size(), 4096u);
  }
  EXPECT_FALSE(fs::exists(dir / "demo-cache" / (id + ".json")));
  EXPECT_FALSE(hasTemporaryFiles(dir / "demo-cache"));
  ASSERT_TRUE(catalog->read({DemoID::unchecked(id), "a.dem", "/demos/a.dem"}));
  EXPECT_EQ(analyses, 2);
  EXPECT_TRUE(fs::exists(dir / "demo-cache" / (id + ".json")));
}

}  // namespace
}  // namespace kestrum
