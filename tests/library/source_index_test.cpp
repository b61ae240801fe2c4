#include "library/source_index.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "base/path_rules.h"
#include "library/sources.h"
#include "temp_folder.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::writeFile;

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

}  // namespace
}  // namespace kestrum
