// The instance lock against names planted in the data folder (a -data
// folder others can write): only a plain file of the user's own is locked.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "desktop/instance_lock.h"
#include "temp_folder.h"

namespace kestrum {
namespace {

using testing::TempFolder;

constexpr uid_t kNobody = 65534;

TEST(InstanceLockOnLinux, NamesPlantedByOthers) {
  struct Row {
    const char* name;
    bool needsRoot;  // only root can give a file to another user
    void (*plant)(const std::filesystem::path& lockFile, const std::filesystem::path& elsewhere);
  };
  const Row rows[] = {
      {"a lock file another user owns", true,
       [](const std::filesystem::path& lockFile, const std::filesystem::path&) {
         testing::writeFile(lockFile, "");
         ASSERT_EQ(::chown(lockFile.c_str(), kNobody, kNobody), 0);
       }},
      {"a link to a file elsewhere", false,
       [](const std::filesystem::path& lockFile, const std::filesystem::path& elsewhere) {
         testing::writeFile(elsewhere, "kept");
         std::filesystem::create_symlink(elsewhere, lockFile);
       }},
      {"a folder", false,
       [](const std::filesystem::path& lockFile, const std::filesystem::path&) {
         std::filesystem::create_directory(lockFile);
       }},
  };
  for (const Row& row : rows) {
    if (row.needsRoot && ::geteuid() != 0) continue;
    TempFolder data;
    TempFolder other;
    row.plant(data / InstanceLock::kFileName, other / "target");
    auto lock = InstanceLock::forDataFolder(data.string());
    EXPECT_FALSE(lock) << row.name;
    if (!lock) {
      EXPECT_NE(lock.error().message(), "CS2 Kestrum уже открыт.") << row.name;
    }
    if (std::filesystem::exists(other / "target")) {
      EXPECT_EQ(testing::readFile(other / "target"), "kept") << row.name;
    }
  }
}

}  // namespace
}  // namespace kestrum
