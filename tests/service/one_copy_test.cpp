// One copy of the service per data folder, in either mode: a start refused by
// the folder's lock has opened nothing of it (no sessions read, no catalog,
// so no sweep of the cache), and a start after the first copy ended succeeds.
#include <gtest/gtest.h>

#include <filesystem>

#include "desktop/instance_lock.h"
#include "running_service.h"

namespace kestrum::testing {
namespace {

TEST(OneCopyPerDataFolder, ARefusedStartOpensNothingOfTheFolder) {
  TempFolder data;
  // Reading it would fail with the sessions file's own message.
  writeFile(data / "sessions.json", "{");
  {
    auto held = InstanceLock::forDataFolder(data.string());
    ASSERT_TRUE(held) << held.error().message();
    for (bool browserMode : {true, false}) {
      auto refused = StartedService::start(data.string(), browserMode, fakeAnalysis);
      ASSERT_FALSE(refused) << browserMode;
      EXPECT_EQ(refused.error().message(), "CS2 Kestrum уже открыт.") << browserMode;
    }
    EXPECT_FALSE(std::filesystem::exists(data / "demo-cache"));
  }
  std::filesystem::remove(data / "sessions.json");

  {
    RunningService first(true, fakeAnalysis, data.string());
    ASSERT_TRUE(first.started()) << first.failure();
    RunningService second(false, fakeAnalysis, data.string());
    EXPECT_EQ(second.failure(), "CS2 Kestrum уже открыт.");
  }
  RunningService again(false, fakeAnalysis, data.string());
  EXPECT_TRUE(again.started()) << again.failure();
}

}  // namespace
}  // namespace kestrum::testing
