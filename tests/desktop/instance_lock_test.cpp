// The data folder's instance lock: one holder per folder, across processes
// as within one, free again once its holder lets go.
#include <gtest/gtest.h>

#include "desktop/instance_lock.h"
#include "temp_folder.h"

namespace kestrum {
namespace {

using testing::TempFolder;

TEST(InstanceLock, OneHolderPerDataFolder) {
  TempFolder one;
  TempFolder other;
  {
    auto first = InstanceLock::forDataFolder(one.string());
    ASSERT_TRUE(first) << first.error().message();
    auto second = InstanceLock::forDataFolder(one.string());
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().message(), "CS2 Kestrum уже открыт.");
    EXPECT_TRUE(InstanceLock::forDataFolder(other.string()));
  }
  EXPECT_TRUE(InstanceLock::forDataFolder(one.string()));
  EXPECT_TRUE(std::filesystem::is_regular_file(one / InstanceLock::kFileName));
}

TEST(InstanceLock, AMissingFolderIsTheSystemsError) {
  TempFolder data;
  auto lock = InstanceLock::forDataFolder((data / "missing").string());
  ASSERT_FALSE(lock);
  EXPECT_TRUE(lock.error().isNotFound()) << lock.error().message();
}

}  // namespace
}  // namespace kestrum
