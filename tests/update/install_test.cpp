// The installation end to end: the real helper code in its own process, a
// short-lived "old program" whose end it waits for, and stand-ins for the
// new version. The previous version is a shell script that notes its start.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/path_rules.h"
#include "release_signing.h"
#include "temp_folder.h"
#include "update/update_install.h"
#include "update/update_staging.h"

extern char** environ;

namespace kestrum {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::readFile;
using testing::sha256Hex;
using testing::TempFolder;
using testing::TestSigner;
using testing::writeFile;

const std::string previousScript = "#!/bin/sh\necho \"previous $*\" >> \"$KESTRUM_STAND_IN_LOG\"\n";

struct HelperRun {
  int exitCode = -1;
  std::string message;
  std::chrono::steady_clock::duration took{};
};

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(target_, previousScript);
    fs::permissions(target_, fs::perms::owner_all);
    fs::create_directories(staging_);
    fs::copy_file(KESTRUM_UPDATE_HELPER, staging_ / "updater.exe");
    newVersion_ = readFile(KESTRUM_UPDATE_STAND_IN);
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

  // Runs `helper` as the update helper for `target` while a stand-in old
  // program (a short sleep) ends; the stand-ins behave as `mode` says.
  HelperRun runHelper(const std::string& mode, fs::path helper = {}, std::string target = {},
                      bool withParent = true, const char* oldProgramSeconds = "0.3") {
    if (helper.empty()) helper = staging_ / "updater.exe";
    if (target.empty()) target = fromFsPath(target_);
    pid_t old = -1;
    std::string parent = "0";
    int pidfd = -1;
    if (withParent) {
      const char* sleepArgs[] = {"sleep", oldProgramSeconds, nullptr};
      posix_spawnp(&old, "sleep", nullptr, nullptr, const_cast<char**>(sleepArgs), environ);
      pidfd = static_cast<int>(syscall(SYS_pidfd_open, old, 0));
      fcntl(pidfd, F_SETFD, 0);  // inherited by the helper
      parent = std::to_string(pidfd);
    }
    setenv("KESTRUM_STAND_IN", mode.c_str(), 1);
    setenv("KESTRUM_STAND_IN_LOG", log_.c_str(), 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, (temp_ / "helper.err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string helperPath = helper.string();
    const char* args[] = {helperPath.c_str(), "-update-install", target.c_str(), "-update-parent",
                          parent.c_str(), "-data", "data folder", nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    HelperRun run;
    if (posix_spawn(&pid, helperPath.c_str(), &actions, nullptr, const_cast<char**>(args), environ) == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    run.took = std::chrono::steady_clock::now() - start;
    posix_spawn_file_actions_destroy(&actions);
    if (pidfd >= 0) close(pidfd);
    if (old > 0) {
      kill(old, SIGKILL);
      waitpid(old, nullptr, 0);
    }
    run.message = readFile(temp_ / "helper.err");
    return run;
  }

  // Waits a little for the started program's background removal.
  bool stagingGone() {
    for (int i = 0; i < 50 && fs::exists(staging_); ++i) std::this_thread::sleep_for(100ms);
    return !fs::exists(staging_);
  }

  std::string cleanupArgs() const {
    return "-data data folder -update-cleanup " + fromFsPath(staging_);
  }

  TestSigner signer_;
  TempFolder temp_;
  fs::path target_ = temp_ / "app.exe";
  fs::path staging_ = temp_ / ".kestrum-update-7";
  fs::path log_ = temp_ / "started.log";
  std::string newVersion_;
};

TEST_F(Install, TheNewVersionReplacesTheOldOne) {
  const HelperRun run = runHelper("ready");
  EXPECT_EQ(run.exitCode, 0) << run.message;
  EXPECT_EQ(run.message, "");
  EXPECT_EQ(readFile(target_), newVersion_);
  EXPECT_EQ(readFile(log_), "new " + cleanupArgs() +
                                " -update-ready-event Local\\CS2KestrumReady-.kestrum-update-7\n");
  EXPECT_LT(run.took, 10s);
  EXPECT_TRUE(stagingGone());
}

TEST_F(Install, ANewVersionThatExitsIsReplacedByThePreviousAtOnce) {
  const HelperRun run = runHelper("exit");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.message,
            "Новая версия не запустилась. Вернули прежнюю версию: окно Kestrum не открылось");
  EXPECT_LT(run.took, 5s);
  EXPECT_EQ(readFile(target_), previousScript);
  std::this_thread::sleep_for(300ms);  // the previous version was not waited for
  EXPECT_NE(readFile(log_).find("previous " + cleanupArgs() + "\n"), std::string::npos) << readFile(log_);
  EXPECT_TRUE(stagingGone());
}

TEST_F(Install, ANewVersionThatNeverSignalsIsKilledAfter35Seconds) {
  const HelperRun run = runHelper("silent");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.message,
            "Новая версия не запустилась. Вернули прежнюю версию: окно Kestrum не открылось");
  EXPECT_GE(run.took, 35s);
  EXPECT_LT(run.took, 45s);
  EXPECT_EQ(readFile(target_), previousScript);
  EXPECT_TRUE(stagingGone());
}

TEST_F(Install, NothingIsReplacedWhileTheOldProgramRuns) {
  const HelperRun run = runHelper("ready", {}, {}, true, "60");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.message, "Kestrum всё ещё открыт. Проверь обновления ещё раз.");
  EXPECT_GE(run.took, 30s);
  EXPECT_EQ(readFile(target_), previousScript);
  for (const char* name : {"latest.json", "downloaded.exe", "updater.exe"}) {
    EXPECT_TRUE(fs::exists(staging_ / name)) << name;
  }
  EXPECT_FALSE(fs::exists(log_));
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
    fs::create_directories(staging_);
    if (!fs::exists(staging_ / "updater.exe")) fs::copy_file(KESTRUM_UPDATE_HELPER, staging_ / "updater.exe");
    stage(newVersion_, "1.2.3");
    fs::remove(log_);
    c.change();
    const HelperRun run = runHelper("ready");
    EXPECT_EQ(run.exitCode, 1) << c.name;
    if (!c.message.empty()) {
      EXPECT_EQ(run.message, c.message) << c.name;
    }
    EXPECT_EQ(readFile(target_), previousScript) << c.name;
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(readFile(log_), "previous " + cleanupArgs() + "\n") << c.name;
    EXPECT_TRUE(stagingGone()) << c.name;
  }
}

TEST_F(Install, InvalidLaunchesChangeNothing) {
  TempFolder elsewhere;
  const fs::path wrongName = temp_ / "kestrum-update-7";
  const fs::path away = elsewhere / ".kestrum-update-7";
  for (const fs::path& folder : {wrongName, away}) {
    fs::create_directories(folder);
    fs::copy_file(KESTRUM_UPDATE_HELPER, folder / "updater.exe");
  }
  fs::copy_file(KESTRUM_UPDATE_HELPER, staging_ / "helper.exe");
  writeFile(temp_ / "app.bin", previousScript);

  struct Case {
    const char* name;
    fs::path helper;
    std::string target;
    bool withParent;
  };
  const Case cases[] = {
      {"no parent", staging_ / "updater.exe", "", false},
      {"relative target", staging_ / "updater.exe", "app.exe", true},
      {"target not an .exe", staging_ / "updater.exe", fromFsPath(temp_ / "app.bin"), true},
      {"folder of another name", wrongName / "updater.exe", "", true},
      {"folder not beside the target", away / "updater.exe", "", true},
      {"helper of another name", staging_ / "helper.exe", "", true},
  };
  for (const Case& c : cases) {
    const HelperRun run = runHelper("ready", c.helper, c.target, c.withParent);
    EXPECT_EQ(run.exitCode, 1) << c.name;
    EXPECT_EQ(run.message, "Некорректный запуск установщика Kestrum.") << c.name;
    EXPECT_EQ(readFile(target_), previousScript) << c.name;
    EXPECT_TRUE(fs::exists(staging_ / "downloaded.exe")) << c.name;
    EXPECT_FALSE(fs::exists(log_)) << c.name;
  }
}

TEST_F(Install, TheHelperGetsAHandleOnTheOldProgram) {
  // A stand-in program that notes its arguments and what its inherited
  // descriptor is.
  const fs::path program = temp_ / "program.exe";
  writeFile(program, "#!/bin/sh\necho \"$@\" > \"$0.args\"\nreadlink /proc/$$/fd/$4 >> \"$0.args\"\n");
  fs::permissions(program, fs::perms::owner_all);
  fs::remove_all(staging_);
  fs::create_directories(staging_);
  ASSERT_TRUE(startUpdateHelper(fromFsPath(staging_), fromFsPath(program), "data folder"));
  const fs::path args = staging_ / "updater.exe.args";
  for (int i = 0; i < 50 && readFile(args).find('\n') == readFile(args).rfind('\n'); ++i) {
    std::this_thread::sleep_for(50ms);
  }
  const std::string noted = readFile(args);
  EXPECT_TRUE(noted.starts_with("-update-install " + fromFsPath(program) + " -update-parent "));
  EXPECT_NE(noted.find(" -data data folder\nanon_inode:[pidfd]"), std::string::npos) << noted;
  EXPECT_EQ(readFile(staging_ / "updater.exe"), readFile(program));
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
