// Names only Windows can have: a UTF-16 surrogate without its partner.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/path_rules.h"
#include "library/sources.h"
#include "temp_folder.h"
#include "unpaired_surrogate_windows.h"

namespace kestrum {
namespace {

TEST(ListSources, NameWithAnUnpairedSurrogateDoesNotFailTheFolder) {
  testing::TempFolder dir;
  testing::writeFile(dir / "good.dem", "demo");
  const std::optional<std::wstring> odd = testing::makeUnpairedSurrogateDemo(dir);
  if (!odd) GTEST_SKIP() << "this file system refuses the name";

  const auto sources = listSources(fromFsPath(dir.path()));
  ASSERT_TRUE(sources) << sources.error().message();
  ASSERT_EQ(sources->size(), 1u);
  EXPECT_EQ((*sources)[0].Name, "good.dem");
  DeleteFileW(odd->c_str());
}

}  // namespace
}  // namespace kestrum
