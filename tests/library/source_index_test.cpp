#include "library/source_index.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>

#include "base/path_rules.h"
#include "library/sources.h"
#include "temp_folder.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::writeFile;

// Each demo as "name id path", so that a failure shows what differs.
std::vector<std::string> described(const std::vector<Source>& sources) {
  std::vector<std::string> lines;
  for (const Source& s : sources) lines.push_back(s.Name + " " + s.ID.text() + " " + s.Path);
  return lines;
}

std::vector<std::string> listedNow(SourceIndex& index, const std::string& folder) {
  auto listed = index.list(folder);
  EXPECT_TRUE(listed) << listed.error().message();
  return listed ? described(*listed) : std::vector<std::string>{};
}

std::vector<std::string> listedAfresh(const std::string& folder) {
  auto listed = listSources(folder);
  EXPECT_TRUE(listed) << listed.error().message();
  return listed ? described(*listed) : std::vector<std::string>{};
}

void append(const fs::path& file, std::string_view more) {
  std::ofstream(file, std::ios::binary | std::ios::app) << more;
}

// Both times an hour back, as `touch -d` sets them: on Linux that is a
// change of the file's attributes, not of its content.
void setTimesBack(const fs::path& file) {
#ifdef _WIN32
  fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(1));
#else
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  st.st_mtim.tv_sec -= 3600;
  const timespec times[2] = {st.st_mtim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
#endif
}

DemoID idIn(const std::vector<Source>& sources, const std::string& name) {
  for (const Source& s : sources) {
    if (s.Name == name) return s.ID;
  }
  return DemoID::unchecked("missing");
}

// Whatever happens to a listed demo, find() answers what a listing made now
// would: the entry kept from the last listing is never served stale.
TEST(SourceIndex, AnswersAsAFreshListingWould) {
  TempFolder dir;
  const std::string folder = fromFsPath(dir.path());
  writeFile(dir / "a.dem", "first");
  writeFile(dir / "b.dem", "second");
  SourceIndex index;
  auto listed = index.list(folder);
  ASSERT_TRUE(listed) << listed.error().message();
  const DemoID a = idIn(*listed, "a.dem");
  const DemoID b = idIn(*listed, "b.dem");

  auto found = index.find(folder, a);
  ASSERT_TRUE(found);
  ASSERT_TRUE(*found);
  EXPECT_EQ((*found)->Name, "a.dem");
  EXPECT_EQ((*found)->Path, joinPath(folder, "a.dem"));

  // Touched, rewritten to another size, removed: the old identifier is gone
  // and the new one is found, though the last listing did not hold it.
  fs::last_write_time(dir / "a.dem", fs::last_write_time(dir / "a.dem") + std::chrono::seconds(5));
  writeFile(dir / "b.dem", "second, longer");
  writeFile(dir / "c.dem", "added");
  const auto fresh = listSources(folder).value();
  for (const DemoID& stale : {a, b}) {
    auto gone = index.find(folder, stale);
    ASSERT_TRUE(gone);
    EXPECT_FALSE(*gone) << stale.text();
  }
  for (const char* name : {"a.dem", "b.dem", "c.dem"}) {
    auto now = index.find(folder, idIn(fresh, name));
    ASSERT_TRUE(now) << name;
    ASSERT_TRUE(*now) << name;
    EXPECT_EQ((*now)->Name, name);
  }
  fs::remove(dir / "c.dem");
  auto removed = index.find(folder, idIn(fresh, "c.dem"));
  ASSERT_TRUE(removed);
  EXPECT_FALSE(*removed);

  // A folder that cannot be listed gives the listing's error.
  auto missing = index.find(folder + "/none", a);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), listSources(folder + "/none").error().message());
}

// Whatever changes between two listings, the second is the one a fresh
// listing gives, though the folder is watched and an unchanged one is not
// examined again.
TEST(SourceIndex, ListsEveryChangeMadeBetweenTwoListings) {
  struct Change {
    const char* what;
    void (*make)(const fs::path& dir);
  };
  const Change changes[] = {
      {"a demo added", [](const fs::path& dir) { writeFile(dir / "c.dem", "added"); }},
      {"a demo removed", [](const fs::path& dir) { fs::remove(dir / "a.dem"); }},
      {"a demo renamed", [](const fs::path& dir) { fs::rename(dir / "a.dem", dir / "z.dem"); }},
      {"another file renamed to a demo",
       [](const fs::path& dir) { fs::rename(dir / "notes.txt", dir / "notes.dem"); }},
      {"a demo grown", [](const fs::path& dir) { append(dir / "a.dem", " and more"); }},
      {"a demo's times set back", [](const fs::path& dir) { setTimesBack(dir / "a.dem"); }},
      {"a demo replaced by a rename over it",
       [](const fs::path& dir) {
         writeFile(dir / "a.part", "replaced");
         fs::rename(dir / "a.part", dir / "a.dem");
       }},
      {"the folder removed and made again",
       [](const fs::path& dir) {
         fs::remove_all(dir);
         fs::create_directory(dir);
         writeFile(dir / "a.dem", "made again");
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    TempFolder dir;
    const std::string folder = fromFsPath(dir.path());
    writeFile(dir / "a.dem", "first");
    writeFile(dir / "b.dem", "second");
    writeFile(dir / "notes.txt", "notes");
    SourceIndex index;
    const auto first = listedNow(index, folder);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(listedNow(index, folder), first) << "unchanged folder";

    change.make(dir.path());
    const auto fresh = listedAfresh(folder);
    ASSERT_NE(fresh, first);
    EXPECT_EQ(listedNow(index, folder), fresh);
    EXPECT_EQ(listedNow(index, folder), fresh) << "unchanged since";
  }
}

// A change made while the folder is being listed may be missing from that
// listing; the next one has it.
TEST(SourceIndex, ListsAgainAfterAChangeMadeWhileListing) {
  TempFolder dir;
  const std::string folder = fromFsPath(dir.path());
  writeFile(dir / "a.dem", "first");
  bool changeWhileListing = false;
  SourceIndex index([&](const std::string& listed, std::shared_ptr<const FolderListing> previous) {
    auto listing = listSourcesAgain(listed, std::move(previous));
    if (changeWhileListing) append(dir / "a.dem", " and more");
    changeWhileListing = false;
    return listing;
  });
  (void)listedNow(index, folder);
  writeFile(dir / "b.dem", "second");
  changeWhileListing = true;
  const auto duringChange = listedNow(index, folder);
  ASSERT_EQ(duringChange.size(), 2u);
  const auto fresh = listedAfresh(folder);
  ASSERT_NE(fresh, duringChange);
  EXPECT_EQ(listedNow(index, folder), fresh);
}

// A demo reached through a link changes without its folder hearing of it:
// the listing notices anyway. Links the system here cannot make are left
// out with a message.
TEST(SourceIndex, ListsChangesOfDemosLinkedFromElsewhere) {
  struct Linked {
    const char* what;
    bool (*make)(const fs::path& dir, const fs::path& elsewhere);  // false: not possible here
    void (*change)(const fs::path& elsewhere);
  };
  const Linked cases[] = {
      {"a symbolic link's target grown",
       [](const fs::path& dir, const fs::path& elsewhere) {
         writeFile(elsewhere / "target.dem", "first");
         std::error_code ec;
         fs::create_symlink(elsewhere / "target.dem", dir / "link.dem", ec);
         return !ec;
       },
       [](const fs::path& elsewhere) { append(elsewhere / "target.dem", " and more"); }},
      {"a dangling link's target made",
       [](const fs::path& dir, const fs::path& elsewhere) {
         std::error_code ec;
         fs::create_symlink(elsewhere / "later.dem", dir / "later.dem", ec);
         return !ec;
       },
       [](const fs::path& elsewhere) { writeFile(elsewhere / "later.dem", "made"); }},
      {"a file of two names written through the other",
       [](const fs::path& dir, const fs::path& elsewhere) {
         writeFile(elsewhere / "shared.dem", "first");
         std::error_code ec;
         fs::create_hard_link(elsewhere / "shared.dem", dir / "shared.dem", ec);
         return !ec;
       },
       [](const fs::path& elsewhere) { append(elsewhere / "shared.dem", " and more"); }},
  };
  for (const Linked& linked : cases) {
    SCOPED_TRACE(linked.what);
    TempFolder dir;
    TempFolder elsewhere;
    const std::string folder = fromFsPath(dir.path());
    writeFile(dir / "a.dem", "first");
    if (!linked.make(dir.path(), elsewhere.path())) {
      std::cout << "left out, the link cannot be made here: " << linked.what << "\n";
      continue;
    }
    SourceIndex index;
    const auto first = listedNow(index, folder);
    EXPECT_EQ(listedNow(index, folder), first) << "unchanged folder";

    linked.change(elsewhere.path());
    const auto fresh = listedAfresh(folder);
    ASSERT_NE(fresh, first);
    EXPECT_EQ(listedNow(index, folder), fresh);
  }
}

// The folder's path names another folder once a link in it is re-pointed;
// the watch of the first one is no answer for it.
TEST(SourceIndex, ListsTheOtherFolderALinkNowNames) {
  TempFolder root;
  writeFile(root / "one" / "a.dem", "first");
  writeFile(root / "two" / "a.dem", "second, longer");
  std::error_code ec;
  fs::create_directory_symlink(root / "one", root / "current", ec);
  if (ec) GTEST_SKIP() << "a link to a folder cannot be made here: " << ec.message();
  const std::string folder = fromFsPath(root / "current");
  SourceIndex index;
  const auto first = listedNow(index, folder);
  ASSERT_EQ(first.size(), 1u);

  fs::remove(root / "current");
  fs::create_directory_symlink(root / "two", root / "current");
  const auto fresh = listedAfresh(folder);
  ASSERT_NE(fresh, first);
  EXPECT_EQ(listedNow(index, folder), fresh);
}

}  // namespace
}  // namespace kestrum
