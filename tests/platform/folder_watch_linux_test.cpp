#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/folder_watch.h"
#include "temp_folder.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::writeFile;

bool demoName(std::string_view name) { return name.ends_with(".dem"); }

// Why a test that needs a trusted watch is skipped.
std::string untrusted(const fs::path& dir) {
  return "no watch is trusted on the file system of " + dir.string();
}

TEST(FolderWatch, CountsChangesOfDemosAndOfTheFolderOnly) {
  TempFolder dir;
  FolderWatch watch(dir.string(), demoName);
  if (!watch.changes()) GTEST_SKIP() << untrusted(dir.path());
  const uint64_t start = *watch.changes();
  writeFile(dir / "notes.txt", "not a demo");
  fs::create_directory(dir / "sub");
  writeFile(dir / "sub" / "inner.dem", "not in the folder itself");
  EXPECT_EQ(watch.changes(), start);

  writeFile(dir / "a.dem", "demo");
  const auto afterDemo = watch.changes();
  ASSERT_TRUE(afterDemo);
  EXPECT_GT(*afterDemo, start);
  EXPECT_EQ(watch.changes(), afterDemo) << "nothing since";

  fs::permissions(dir.path(), fs::perms::others_read, fs::perm_options::remove);
  EXPECT_GT(watch.changes().value_or(0), *afterDemo);
}

// The events lost to a full queue may have named a demo.
TEST(FolderWatch, CountsAnOverflowedQueueAsAChange) {
  std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
  long limit = 0;
  if (!(limitFile >> limit) || limit > 200'000) GTEST_SKIP() << "queue limit unknown or too large";
  TempFolder dir;
  writeFile(dir / "one.txt", "");
  writeFile(dir / "two.txt", "");
  FolderWatch watch(dir.string(), demoName);
  if (!watch.changes()) GTEST_SKIP() << untrusted(dir.path());
  const uint64_t start = *watch.changes();
  // Alternating names, as the system merges an event equal to the one
  // queued last.
  const std::string one = (dir / "one.txt").string();
  const std::string two = (dir / "two.txt").string();
  for (long i = 0; i <= limit; ++i) {
    ASSERT_EQ(::utimensat(AT_FDCWD, (i % 2 ? one : two).c_str(), nullptr, 0), 0);
  }
  EXPECT_GT(watch.changes().value_or(0), start);
}

TEST(FolderWatch, VouchesForNothingOnceTheFolderIsGone) {
  struct Case {
    const char* what;
    void (*make)(const fs::path& dir);
  };
  const Case cases[] = {
      {"removed", [](const fs::path& dir) { fs::remove_all(dir); }},
      {"removed and made again",
       [](const fs::path& dir) {
         fs::remove_all(dir);
         fs::create_directory(dir);
       }},
      {"moved away",
       [](const fs::path& dir) { fs::rename(dir, fs::path(dir).concat("-moved")); }},
      {"another folder moved in its place",
       [](const fs::path& dir) {
         const fs::path other = fs::path(dir).concat("-other");
         fs::create_directory(other);
         fs::rename(dir, fs::path(dir).concat("-moved"));
         fs::rename(other, dir);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder root;
    const fs::path dir = root / "demos";
    fs::create_directory(dir);
    FolderWatch watch(dir.string(), demoName);
    if (!watch.changes()) GTEST_SKIP() << untrusted(dir);
    c.make(dir);
    EXPECT_FALSE(watch.changes());
    EXPECT_FALSE(watch.changes()) << "nor later";
    fs::remove_all(fs::path(dir).concat("-moved"));
  }
}

TEST(FolderWatch, VouchesForNothingWhereChangesMayGoUnseen) {
  TempFolder dir;
  // procfs stands for any file system not known to be local.
  const std::string folders[] = {"/proc/self", (dir / "missing").string(), ""};
  for (const std::string& folder : folders) {
    FolderWatch watch(folder, demoName);
    EXPECT_FALSE(watch.changes()) << folder;
  }
}

}  // namespace
}  // namespace kestrum
