#include "library/sources.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "analysis/records_json.h"
#include "base/path_rules.h"
#include "temp_folder.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::writeFile;

std::vector<std::string> namesOf(const std::vector<Source>& sources) {
  std::vector<std::string> names;
  for (const Source& s : sources) names.push_back(s.Name);
  return names;
}

std::string utf8(const fs::path& p) { return fromFsPath(p); }

TEST(DemoIdentifier, HashesPathSizeAndTime) {
  // Expected values computed independently from the same bytes.
  EXPECT_EQ(demoIdentifier("/demos/a.dem", 123, -456).text(), "0505c02b081452c458c2706a457bbc01");
  EXPECT_EQ(demoIdentifier("C:\\demos\\a.dem", 0, 1700000000123456789).text(),
            "e68a6f3dab095b8b94b902b70833ec1c");
}

TEST(ListSources, ListsDemosInLowerCasedNameOrder) {
  TempFolder dir;
  std::vector<std::string> names = {"b.dem", "A.dem", "c.DEM", "notes.txt", ".dem", "\u00C4.dem"};
  std::vector<std::string> want = {".dem", "A.dem", "b.dem", "c.DEM", "\u00C4.dem"};
#ifndef _WIN32
  // Equal when lower-cased: they keep their listing order. Windows folders
  // cannot hold both.
  names.insert(names.end(), {"\u044F.dem", "\u042F.dem"});
  want.insert(want.end(), {"\u042F.dem", "\u044F.dem"});
#endif
  for (const std::string& name : names) writeFile(dir.path() / toFsPath(name), name);
  fs::create_directory(dir / "x.dem");

  auto sources = listSources(utf8(dir.path()));
  ASSERT_TRUE(sources) << sources.error().message();
  EXPECT_EQ(namesOf(*sources), want);
  for (const Source& s : *sources) {
    EXPECT_EQ(s.Path, joinPath(utf8(dir.path()), s.Name));
    EXPECT_TRUE(fs::is_regular_file(toFsPath(s.Path))) << s.Path;
    EXPECT_EQ(s.ID.text().size(), 32u);
    EXPECT_EQ(s.ID.text().find_first_not_of("0123456789abcdef"), std::string::npos);
  }
}

TEST(ListSources, IdentifierFollowsTheFileVersion) {
  TempFolder dir;
  const fs::path demo = dir / "match.dem";
  writeFile(demo, "demo bytes");
  const auto idOf = [&](const std::string& folder, const std::string& name) {
    auto sources = listSources(folder);
    EXPECT_TRUE(sources);
    for (const Source& s : *sources) {
      if (s.Name == name) return s.ID.text();
    }
    return std::string("missing");
  };
  const std::string folder = utf8(dir.path());
  const std::string original = idOf(folder, "match.dem");

  // Differently written spellings of the folder give the same path and ID.
  EXPECT_EQ(idOf(folder + "/", "match.dem"), original);
  EXPECT_EQ(idOf(folder + "//./", "match.dem"), original);

  fs::last_write_time(demo, fs::last_write_time(demo) + std::chrono::seconds(5));
  const std::string touched = idOf(folder, "match.dem");
  EXPECT_NE(touched, original);

  fs::rename(demo, dir / "renamed.dem");
  EXPECT_NE(idOf(folder, "renamed.dem"), touched);

  writeFile(dir / "renamed.dem", "demo bytes, longer");
  EXPECT_NE(idOf(folder, "renamed.dem"), touched);
}

// A listing that reuses the last one answers exactly what a fresh listing
// would, whatever happened to the folder in between; an unchanged folder
// gives the last listing itself.
TEST(ListSourcesAgain, AnswersAsAFreshListingWould) {
  const struct {
    const char* name;
    void (*change)(const TempFolder& dir);
  } cases[] = {
      {"nothing", [](const TempFolder&) {}},
      {"touched", [](const TempFolder& dir) {
         fs::last_write_time(dir / "b.dem", fs::last_write_time(dir / "b.dem") + std::chrono::seconds(5));
       }},
      {"grown", [](const TempFolder& dir) { writeFile(dir / "a.dem", "first, and longer"); }},
      {"added", [](const TempFolder& dir) { writeFile(dir / "B.dem", "another case"); }},
      {"removed", [](const TempFolder& dir) { fs::remove(dir / "a.dem"); }},
      {"renamed", [](const TempFolder& dir) { fs::rename(dir / "a.dem", dir / "z.dem"); }},
      {"swapped names", [](const TempFolder& dir) {
         fs::rename(dir / "a.dem", dir / "t.dem");
         fs::rename(dir / "c.DEM", dir / "a.dem");
         fs::rename(dir / "t.dem", dir / "c.DEM");
       }},
      {"replaced by a folder", [](const TempFolder& dir) {
         fs::remove(dir / "b.dem");
         fs::create_directory(dir / "b.dem");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    writeFile(dir / "a.dem", "first");
    writeFile(dir / "b.dem", "second");
    writeFile(dir / "c.DEM", "third, longest");
    const std::string folder = utf8(dir.path());
    auto first = listSourcesAgain(folder, nullptr);
    ASSERT_TRUE(first);
    c.change(dir);

    auto again = listSourcesAgain(folder, *first);
    auto fresh = listSources(folder);
    ASSERT_TRUE(again);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(json::encode((*again)->sources).value(), json::encode(*fresh).value());
    EXPECT_EQ(*again == *first, std::string_view(c.name) == "nothing");
    // What it learnt serves the next listing as well.
    auto third = listSourcesAgain(folder, *again);
    ASSERT_TRUE(third);
    EXPECT_EQ(*third, *again);
  }
  // Another folder's listing is not used.
  TempFolder other;
  writeFile(other / "a.dem", "first");
  TempFolder dir;
  auto listed = listSourcesAgain(utf8(dir.path()), nullptr);
  auto elsewhere = listSourcesAgain(utf8(other.path()), *listed);
  ASSERT_TRUE(elsewhere);
  EXPECT_EQ(namesOf((*elsewhere)->sources), std::vector<std::string>{"a.dem"});
}

TEST(ListSources, EmptyAndUnreadableFolders) {
  auto empty = listSources("");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  TempFolder dir;
  const std::string missing = utf8(dir / "gone");
  auto result = listSources(missing);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message().rfind("Не удалось открыть папку демок: ", 0), 0u)
      << result.error().message();
  ASSERT_NE(result.error().cause(), nullptr);
  EXPECT_TRUE(result.error().isNotFound());
}

#ifndef _WIN32
TEST(ListSources, FollowsLinksOnlyToRegularFiles) {
  TempFolder dir;
  TempFolder elsewhere;
  writeFile(elsewhere / "real.dem", "demo");
  fs::create_directory(elsewhere / "folder");
  fs::create_symlink(elsewhere / "real.dem", dir / "link.dem");
  fs::create_symlink(elsewhere / "folder", dir / "folder-link.dem");
  fs::create_symlink(elsewhere / "missing.dem", dir / "dangling.dem");
  ASSERT_EQ(::mkfifo((dir / "pipe.dem").c_str(), 0600), 0);

  auto sources = listSources(utf8(dir.path()));
  ASSERT_TRUE(sources) << sources.error().message();
  ASSERT_EQ(namesOf(*sources), std::vector<std::string>{"link.dem"});
  EXPECT_EQ((*sources)[0].Path, utf8(dir / "link.dem"));
}
#endif

TEST(ListSources, ListsTheRealSampleDemos) {
  const fs::path shared = KESTRUM_SHARED_DEMOS;
  if (!fs::is_directory(shared)) GTEST_SKIP() << "sample demos not found at " << shared;
  auto sources = listSources(utf8(shared));
  ASSERT_TRUE(sources) << sources.error().message();
  EXPECT_EQ(sources->size(), 7u);
  EXPECT_EQ(sources->front().Name, "cs2_14011_cs_italy_dm.dem");
}

}  // namespace
}  // namespace kestrum
