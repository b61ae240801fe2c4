// The installation end to end: the real helper code in its own process, a
// short-lived "old program" whose end it waits for, and stand-ins for the
// new and the previous version.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "base/path_rules.h"
#include "release_signing.h"
#include "temp_folder.h"
#include "update/update_install.h"
#include "update/update_process.h"
#include "update/update_staging.h"
#include "update_stand_in.h"

namespace kestrum {
namespace {

// The Russian texts, as users have always read them.
const std::string kStagedExecutableSwapped = "файл обновления подменили после проверки";

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::milliseconds;
using testing::HelperRun;
using testing::readFile;
using testing::sha256Hex;
using testing::TempFolder;
using testing::TestSigner;
using testing::writeFile;

const std::string kRolledBackNoWindow =
    "Новая версия не запустилась. Вернули прежнюю версию: окно Kestrum не открылось";

struct Launch {
  std::string mode = "ready";  // how the new version behaves
  fs::path helper;             // default: updater.exe in the staging folder
  std::string target;          // default: the installed program
  bool withParent = true;
  milliseconds oldProgramLifetime{300};
  // The helper's waits: the product's unless a test needs them short.
  InstallLimits limits;
  // A file the helper renames over "downloaded.exe" right after checking it.
  fs::path swapIn;
};

struct HelperResult {
  HelperRun run;
  std::string message;
};

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    newVersion_ = readFile(KESTRUM_UPDATE_STAND_IN);
    previous_ = newVersion_ + std::string(testing::kPreviousVersionMark);
    writeFile(target_, previous_);
    fs::permissions(target_, fs::perms::owner_all);
    fs::create_directories(staging_);
    fs::copy_file(KESTRUM_UPDATE_HELPER, staging_ / "updater.exe");
    stage(newVersion_, "1.2.3");
  }

  void stage(const std::string& binary, const std::string& version) {
    fs::remove(staging_ / "downloaded.exe");
    writeFile(staging_ / "downloaded.exe", binary);
    fs::permissions(staging_ / "downloaded.exe", fs::perms::owner_all);
    writeFile(staging_ / "latest.json",
              signer_.manifest(TestSigner::release(version, static_cast<int64_t>(binary.size()),
                                                   sha256Hex(binary))));
  }

  HelperResult runHelper(const Launch& launch = {}) {
    const fs::path helper = launch.helper.empty() ? staging_ / "updater.exe" : launch.helper;
    const std::string target = launch.target.empty() ? fromFsPath(target_) : launch.target;
    testing::setTestEnvironment("KESTRUM_STAND_IN", launch.mode);
    testing::setTestEnvironment("KESTRUM_STAND_IN_LOG", fromFsPath(log_));
    testing::setTestEnvironment("KESTRUM_TEST_HELPER_MESSAGE", fromFsPath(message_));
    testing::setTestEnvironment("KESTRUM_TEST_OLD_PROGRAM_MS", std::to_string(launch.limits.oldProgram.count()));
    testing::setTestEnvironment("KESTRUM_TEST_READY_MS", std::to_string(launch.limits.ready.count()));
    testing::setTestEnvironment("KESTRUM_TEST_SWAP_IN", fromFsPath(launch.swapIn));
    fs::remove(message_);
    HelperResult result;
    result.run = testing::runHelperProcess(
        fromFsPath(helper), {"-update-install", target, "-update-parent", "{parent}", "-data", "data folder"},
        KESTRUM_UPDATE_STAND_IN,
        launch.withParent ? std::optional(launch.oldProgramLifetime) : std::nullopt);
    result.message = readFile(message_);
    return result;
  }

  // Waits a little for the started program's background removal.
  bool stagingGone() {
    for (int i = 0; i < 100 && fs::exists(staging_); ++i) std::this_thread::sleep_for(100ms);
    return !fs::exists(staging_);
  }

  // Waits a little for a line the started program appends to the log.
  std::string logOnceItHas(std::string_view text) {
    for (int i = 0; i < 50 && readFile(log_).find(text) == std::string::npos; ++i) {
      std::this_thread::sleep_for(100ms);
    }
    return readFile(log_);
  }

  std::string cleanupArgs() const { return "-data data folder -update-cleanup " + fromFsPath(staging_); }

  TestSigner signer_;
  TempFolder temp_;
  fs::path target_ = temp_ / "app.exe";
  fs::path staging_ = temp_ / ".kestrum-update-7";
  fs::path log_ = temp_ / "started.log";
  fs::path message_ = temp_ / "helper.message";
  std::string newVersion_, previous_;
};

TEST_F(Install, TheNewVersionReplacesTheOldOne) {
  const HelperResult r = runHelper();
  EXPECT_EQ(r.run.exitCode, 0) << r.message;
  EXPECT_EQ(r.message, "");
  EXPECT_EQ(readFile(target_), newVersion_);
  const std::string log = readFile(log_);
  const std::string eventArg = " -update-ready-event Local\\CS2KestrumReady-.kestrum-update-7-";
  EXPECT_TRUE(log.starts_with("new " + cleanupArgs() + eventArg)) << log;
  EXPECT_EQ(log.size(), ("new " + cleanupArgs() + eventArg).size() + 32 + 1) << log;
  EXPECT_LT(r.run.took, 10s);
  EXPECT_TRUE(stagingGone());
}

TEST_F(Install, ANewVersionThatExitsIsReplacedByThePreviousAtOnce) {
  // The product's 35 s wait for the ready signal: an exit ends it early.
  const HelperResult r = runHelper({.mode = "exit"});
  EXPECT_EQ(r.run.exitCode, 1);
  EXPECT_EQ(r.message, kRolledBackNoWindow);
  EXPECT_LT(r.run.took, 10s);
  EXPECT_EQ(readFile(target_), previous_);
  EXPECT_NE(logOnceItHas("previous").find("previous " + cleanupArgs() + "\n"), std::string::npos)
      << readFile(log_);
  EXPECT_TRUE(stagingGone());
}

TEST_F(Install, ANewVersionThatNeverSignalsIsKilledWhenTheWaitEnds) {
  const HelperResult r = runHelper({.mode = "silent", .limits = {.ready = 3s}});
  EXPECT_EQ(r.run.exitCode, 1);
  EXPECT_EQ(r.message, kRolledBackNoWindow);
  EXPECT_GE(r.run.took, 3s);
  EXPECT_LT(r.run.took, 13s);
  EXPECT_EQ(readFile(target_), previous_);
  EXPECT_NE(logOnceItHas("previous").find("previous " + cleanupArgs() + "\n"), std::string::npos);
  // The killed version no longer holds the folder.
  EXPECT_TRUE(stagingGone());
}

TEST_F(Install, NothingIsReplacedWhileTheOldProgramRuns) {
  const HelperResult r = runHelper({.oldProgramLifetime = 60s, .limits = {.oldProgram = 2s}});
  EXPECT_EQ(r.run.exitCode, 1);
  EXPECT_EQ(r.message, "Kestrum всё ещё открыт. Проверь обновления ещё раз.");
  EXPECT_GE(r.run.took, 2s);
  EXPECT_LT(r.run.took, 12s);
  EXPECT_EQ(readFile(target_), previous_);
  // A helper that gives up leaves no staged files; only its own
  // "updater.exe", which Windows keeps while it runs, may stay for the
  // sweep of the next start.
  for (const char* name : {"latest.json", "downloaded.exe"}) {
    EXPECT_FALSE(fs::exists(staging_ / name)) << name;
  }
  EXPECT_FALSE(fs::exists(log_));
}

TEST_F(Install, AFileSwappedInAfterTheCheckIsNeverInstalled) {
  const std::string swapped = newVersion_ + "\nswapped in\n";
  writeFile(temp_ / "swap.exe", swapped);
  fs::permissions(temp_ / "swap.exe", fs::perms::owner_all);
  const HelperResult r = runHelper({.swapIn = temp_ / "swap.exe"});
  EXPECT_NE(readFile(target_), swapped);
  if (r.run.exitCode == 0) {
    // Windows: the held file cannot be replaced, so the file checked is
    // the file installed.
    EXPECT_EQ(readFile(target_), newVersion_);
    EXPECT_TRUE(fs::exists(temp_ / "swap.exe"));
  } else {
    // Linux: the swap is seen after the move and undone.
    EXPECT_EQ(r.message, kStagedExecutableSwapped);
    EXPECT_EQ(readFile(target_), previous_);
    EXPECT_EQ(logOnceItHas("previous"), "previous " + cleanupArgs() + "\n");
  }
  EXPECT_TRUE(stagingGone());
}

TEST_F(Install, ChangedStagedFilesAreRefusedAndThePreviousVersionStarts) {
  struct Case {
    const char* name;
    std::function<void()> change;
    std::string message;
  };
  const Case cases[] = {
      {"manifest changed", [&] { writeFile(staging_ / "latest.json", readFile(staging_ / "latest.json") + " x"); },
       "Установщик отклонил подпись или версию обновления."},
      {"not newer", [&] { stage(newVersion_, "1.0.0"); }, "Установщик отклонил подпись или версию обновления."},
      {"executable changed", [&] { writeFile(staging_ / "downloaded.exe", newVersion_ + "!"); },
       "размер или контрольная сумма файла обновления не совпадает"},
      {"executable missing", [&] { fs::remove(staging_ / "downloaded.exe"); }, ""},
  };
  for (const Case& c : cases) {
    // A folder of its own per case: the previous version started by the case
    // before may still be removing what it believes is its own staging folder.
    staging_ = temp_ / (".kestrum-update-7" + std::to_string(&c - cases));
    fs::create_directories(staging_);
    if (!fs::exists(staging_ / "updater.exe")) fs::copy_file(KESTRUM_UPDATE_HELPER, staging_ / "updater.exe");
    stage(newVersion_, "1.2.3");
    fs::remove(log_);
    c.change();
    const HelperResult r = runHelper();
    EXPECT_EQ(r.run.exitCode, 1) << c.name;
    if (!c.message.empty()) {
      EXPECT_EQ(r.message, c.message) << c.name;
    }
    EXPECT_EQ(readFile(target_), previous_) << c.name;
    EXPECT_EQ(logOnceItHas("previous"), "previous " + cleanupArgs() + "\n") << c.name;
    EXPECT_TRUE(stagingGone()) << c.name;
  }
}

TEST_F(Install, InvalidLaunchesReplaceNothing) {
  TempFolder elsewhere;
  const fs::path wrongName = temp_ / "kestrum-update-7";
  const fs::path away = elsewhere / ".kestrum-update-7";
  writeFile(temp_ / "app.bin", previous_);

  // `cleaned`: a helper that runs as "updater.exe" from a staging folder
  // removes the staged files when it gives up; from anywhere else it
  // touches nothing.
  struct Case {
    const char* name;
    fs::path helper;
    std::string target;
    bool withParent;
    bool cleaned;
  };
  const Case cases[] = {
      {"no parent", staging_ / "updater.exe", "", false, true},
      {"relative target", staging_ / "updater.exe", "app.exe", true, true},
      {"target not an .exe", staging_ / "updater.exe", fromFsPath(temp_ / "app.bin"), true, true},
      {"folder of another name", wrongName / "updater.exe", "", true, false},
      {"folder not beside the target", away / "updater.exe", "", true, true},
      {"helper of another name", staging_ / "helper.exe", "", true, false},
  };
  for (const Case& c : cases) {
    const fs::path folder = c.helper.parent_path();
    fs::create_directories(folder);
    if (!fs::exists(c.helper)) fs::copy_file(KESTRUM_UPDATE_HELPER, c.helper);
    for (const char* name : {"downloaded.exe", "latest.json"}) writeFile(folder / name, "staged");
    const HelperResult r = runHelper({.helper = c.helper, .target = c.target, .withParent = c.withParent});
    EXPECT_EQ(r.run.exitCode, 1) << c.name;
    EXPECT_EQ(r.message, "Некорректный запуск установщика Kestrum.") << c.name;
    EXPECT_EQ(readFile(target_), previous_) << c.name;
    EXPECT_EQ(fs::exists(folder / "downloaded.exe"), !c.cleaned) << c.name;
    EXPECT_EQ(fs::exists(folder / "latest.json"), !c.cleaned) << c.name;
    EXPECT_FALSE(fs::exists(log_)) << c.name;
  }
}

TEST_F(Install, AHelperStartedInAClaimedFolderLeavesItAlone) {
  // Another helper at work there: a second one started by hand neither runs
  // nor removes anything.
  auto claim = StagingClaim::take(fromFsPath(staging_));
  ASSERT_TRUE(claim) << claim.error().message();
  for (bool withParent : {false, true}) {
    const HelperResult r = runHelper({.withParent = withParent});
    EXPECT_EQ(r.run.exitCode, 1) << withParent;
    EXPECT_EQ(r.message, "Некорректный запуск установщика Kestrum.") << withParent;
    EXPECT_TRUE(fs::exists(staging_ / "downloaded.exe")) << withParent;
    EXPECT_EQ(readFile(target_), previous_) << withParent;
  }
}

TEST_F(Install, TheHelperGetsAHandleOnTheOldProgram) {
  // The stand-in plays the helper here and notes its arguments and what its
  // inherited handle is.
  fs::remove_all(staging_);
  fs::create_directories(staging_);
  testing::setTestEnvironment("KESTRUM_STAND_IN", "exit");
  testing::setTestEnvironment("KESTRUM_STAND_IN_LOG", fromFsPath(log_));
  ASSERT_TRUE(startUpdateHelper(fromFsPath(staging_), KESTRUM_UPDATE_STAND_IN, "data folder"));
  const std::string noted = logOnceItHas("\n");
  EXPECT_TRUE(noted.starts_with("new -update-install " + std::string(KESTRUM_UPDATE_STAND_IN) +
                                " -update-parent "))
      << noted;
  EXPECT_TRUE(noted.ends_with(" -data data folder (process)\n")) << noted;
  EXPECT_EQ(readFile(staging_ / "updater.exe"), newVersion_);
}

TEST(ReadyEvent, NamesCarry128RandomBitsAndAnExistingOneIsRefused) {
  TempFolder temp;
  const fs::path staging = temp / ".kestrum-update-42";
  fs::create_directories(staging);
  const Result<std::string> first = readyEventName(fromFsPath(staging));
  const Result<std::string> second = readyEventName(fromFsPath(staging));
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  const std::string start = "Local\\CS2KestrumReady-.kestrum-update-42-";
  ASSERT_TRUE(first->starts_with(start)) << *first;
  const std::string random = first->substr(start.size());
  EXPECT_EQ(random.size(), 32u) << *first;
  EXPECT_EQ(random.find_first_not_of("0123456789abcdef"), std::string::npos) << *first;

  // Someone else's event of that name, perhaps already set, is no signal.
  auto made = ReadyEvent::create(*first, fromFsPath(staging));
  ASSERT_TRUE(made) << made.error().message();
  EXPECT_FALSE(ReadyEvent::create(*first, fromFsPath(staging)));
}

TEST_F(Install, FinishingDoesNothingOutsideAStagingFolderBesideTheProgram) {
  // The test program's own folder stands for the installed program's.
  TempFolder elsewhere;
  const fs::path notBeside = elsewhere / ".kestrum-update-9";
  writeFile(notBeside / "updater.exe", "x");
  finishInstalledUpdate(fromFsPath(notBeside), "Local\\CS2KestrumReady-.kestrum-update-9");
  finishInstalledUpdate("", "");
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(fs::exists(notBeside / "updater.exe"));
}

}  // namespace
}  // namespace kestrum
