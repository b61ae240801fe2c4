// Names only Windows can have: a UTF-16 surrogate without its partner.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/path_rules.h"
#include "cleanup/demo_cleanup.h"
#include "temp_folder.h"
#include "unpaired_surrogate_windows.h"

namespace kestrum {
namespace {

TEST(DemoCleanup, ANameWithAnUnpairedSurrogateIsLeftOutOfThePlan) {
  testing::TempFolder dir;
  testing::writeFile(dir / "good.dem", "demo");
  const std::optional<std::wstring> odd = testing::makeUnpairedSurrogateDemo(dir);
  if (!odd) GTEST_SKIP() << "this file system refuses the name";

  demoCleanup cleanup;
  const auto planned = cleanup.run(fromFsPath(dir.path()), false, "");
  ASSERT_TRUE(planned) << planned.error().message();
  EXPECT_EQ(planned->files, std::vector<std::string>{"good.dem"});
  const auto done = cleanup.run(fromFsPath(dir.path()), true, planned->token);
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_EQ(done->deleted, 1);
  EXPECT_NE(GetFileAttributesW(odd->c_str()), INVALID_FILE_ATTRIBUTES) << "the odd name is kept";
  DeleteFileW(odd->c_str());
}

}  // namespace
}  // namespace kestrum
