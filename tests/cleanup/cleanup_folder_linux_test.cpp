// The listing of the CS2 folder on a file system that leaves an entry's
// type to a status query, with an entry removed between the listing and
// that query. This test program's own readdir stands in for the system's
// while a test asks it to: it reports every entry's type as unknown and
// removes the chosen entry just as it is listed.
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "cleanup/demo_cleanup.h"
#include "temp_folder.h"

namespace {

struct ListingStandIn {
  std::mutex mu;
  bool active = false;
  std::string folder;     // where the entry lies
  std::string vanishing;  // the entry removed as it is listed
};

ListingStandIn& standIn() {
  static ListingStandIn& s = *new ListingStandIn;
  return s;
}

}  // namespace

extern "C" dirent* readdir(DIR* dir) {
  using Readdir = dirent* (*)(DIR*);
  static const auto system = reinterpret_cast<Readdir>(dlsym(RTLD_NEXT, "readdir"));
  dirent* entry = system(dir);
  ListingStandIn& s = standIn();
  std::lock_guard lock(s.mu);
  if (entry == nullptr || !s.active) return entry;
  entry->d_type = DT_UNKNOWN;
  if (s.vanishing == entry->d_name) ::unlink((s.folder + "/" + s.vanishing).c_str());
  return entry;
}

namespace kestrum {
namespace {

using testing::TempFolder;
using testing::writeFile;

class VanishingEntry {
 public:
  VanishingEntry(const std::string& folder, const std::string& name) {
    std::lock_guard lock(standIn().mu);
    standIn().active = true;
    standIn().folder = folder;
    standIn().vanishing = name;
  }
  ~VanishingEntry() {
    std::lock_guard lock(standIn().mu);
    standIn().active = false;
  }
};

TEST(CleanupFolderListing, SkipsAnEntryRemovedBeforeItsTypeWasKnown) {
  TempFolder folder;
  writeFile(folder / "a.dem", "demo");
  writeFile(folder / "b.dem", "demo");
  writeFile(folder / "c.dem", "demo");
  demoCleanup cleanup;
  Result<CleanupAnswer> planned;
  {
    VanishingEntry gone(folder.string(), "b.dem");
    planned = cleanup.run(folder.string(), false, "");
  }
  ASSERT_TRUE(planned) << planned.error().message();
  EXPECT_EQ(planned->files, (std::vector<std::string>{"a.dem", "c.dem"}));
  EXPECT_FALSE(planned->token.empty());
}

}  // namespace
}  // namespace kestrum
