#include <gtest/gtest.h>

#include <filesystem>

#include "base/path_rules.h"
#include "temp_folder.h"
#include "update/update_files.h"
#include "update/update_install.h"
#include "update/update_process.h"
#include "update/update_staging.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

TEST(Staging, CleanUpdateFilesKeepsTheBackupAndWhatItDoesNotKnow) {
  TempFolder temp;
  const fs::path staging = temp / ".kestrum-update-1";
  for (const char* name : {"latest.json", "downloaded.exe", "updater.exe"}) writeFile(staging / name, "x");
  cleanUpdateFiles(fromFsPath(staging));
  EXPECT_FALSE(fs::exists(staging));

  for (const char* name : {"latest.json", "downloaded.exe", "updater.exe", "previous.exe"}) {
    writeFile(staging / name, "x");
  }
  cleanUpdateFiles(fromFsPath(staging));
  EXPECT_TRUE(fs::exists(staging / "previous.exe"));
  EXPECT_FALSE(fs::exists(staging / "updater.exe"));
  EXPECT_FALSE(fs::exists(staging / "latest.json"));

  cleanUpdateFiles(fromFsPath(temp / "missing"));  // nothing to do, nothing reported
}

TEST(Staging, CopyUpdateFileCreatesANewFile) {
  TempFolder temp;
  const std::string content(200000, 'k');
  writeFile(temp / "a.exe", content);
  ASSERT_TRUE(copyUpdateFile(fromFsPath(temp / "a.exe"), fromFsPath(temp / "b.exe")));
  EXPECT_EQ(readFile(temp / "b.exe"), content);

  writeFile(temp / "c.exe", "old");
  const Status taken = copyUpdateFile(fromFsPath(temp / "a.exe"), fromFsPath(temp / "c.exe"));
  ASSERT_FALSE(taken);
  EXPECT_TRUE(taken.error().is(std::errc::file_exists));
  EXPECT_EQ(readFile(temp / "c.exe"), "old");

  const Status missing = copyUpdateFile(fromFsPath(temp / "none.exe"), fromFsPath(temp / "d.exe"));
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().isNotFound());
  EXPECT_FALSE(fs::exists(temp / "d.exe"));
}

TEST(Staging, TheSweepRemovesOnlyUnclaimedStagingFolders) {
  TempFolder temp, outside;
  const auto stage = [](const fs::path& folder, bool withBackup) {
    for (const char* name : {"latest.json", "downloaded.exe", "updater.exe"}) writeFile(folder / name, "x");
    if (withBackup) writeFile(folder / "previous.exe", "x");
  };
  const fs::path left = temp / ".kestrum-update-1", withBackup = temp / ".kestrum-update-2",
                 claimed = temp / ".kestrum-update-3", other = temp / "kestrum-update-4";
  stage(left, false);
  stage(withBackup, true);
  stage(claimed, false);
  stage(other, false);
  stage(outside.path(), false);
  std::error_code linkError;
  fs::create_directory_symlink(outside.path(), temp / ".kestrum-update-5", linkError);

  auto claim = StagingClaim::take(fromFsPath(claimed));
  ASSERT_TRUE(claim) << claim.error().message();
  // A second claim, by anyone, is refused while the first is held.
  EXPECT_FALSE(StagingClaim::take(fromFsPath(claimed)));

  removeLeftoverStaging(temp.string());
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(withBackup / "previous.exe"));  // a failed restore's backup stays
  EXPECT_FALSE(fs::exists(withBackup / "downloaded.exe"));
  for (const fs::path& kept : {claimed, other, outside.path()}) {
    EXPECT_TRUE(fs::exists(kept / "downloaded.exe")) << kept;
  }

  claim->reset();
  removeLeftoverStaging(temp.string());
  EXPECT_FALSE(fs::exists(claimed));
  EXPECT_TRUE(fs::exists(outside / "downloaded.exe"));  // never through a link
}

TEST(Staging, StagingFoldersAreNewEachTime) {
  TempFolder temp;
  const Result<std::string> a = makeStagingFolder(temp.string());
  const Result<std::string> b = makeStagingFolder(temp.string());
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_TRUE(lastElement(*a).starts_with(".kestrum-update-"));
  EXPECT_EQ(parentFolder(*a), temp.string());
}

TEST(Staging, ValidUpdateDirectory) {
  const std::string root = fromFsPath(fs::temp_directory_path() / "app");
  const std::string exe = joinPath(root, "cs2-kestrum.exe");
  struct Case {
    const char* name;
    std::string folder;
    bool valid;
  };
  const Case cases[] = {
      {"beside the executable", joinPath(root, ".kestrum-update-42"), true},
      {"with a trailing separator", joinPath(root, ".kestrum-update-42") + "/", true},
      {"name in another case", joinPath(root, ".Kestrum-Update-42"), false},
      {"other name", joinPath(root, "kestrum-update-42"), false},
      {"deeper", joinPath(root, "x/.kestrum-update-42"), false},
      {"elsewhere", fromFsPath(fs::temp_directory_path() / ".kestrum-update-42"), false},
      {"relative", ".kestrum-update-42", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(validUpdateDirectory(c.folder, exe), c.valid) << c.name;
}

}  // namespace
}  // namespace kestrum
