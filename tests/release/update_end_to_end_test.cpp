// From a signed release to the running new version: the release tool signs
// a build of the test program as 1.0.1 with a key made for the run, the
// local HTTPS server serves its folder, and the installed 1.0.0 checks,
// downloads, installs and starts it through the program's update code. On
// Windows (under Wine) the executables are the real 64-bit ones the tool
// checks as such.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "base/hex.h"
#include "base/path_rules.h"
#include "https_test_server.h"
#include "run_program.h"
#include "sign_release.h"
#include "temp_folder.h"
#include "update_stand_in.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::readFile;
using testing::TempFolder;

#ifdef _WIN32
constexpr bool kWindowsExecutables = true;
#else
constexpr bool kWindowsExecutables = false;
#endif

class UpdateEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    server_ = testing::startHttpsTestServer(whyNot);
    ASSERT_TRUE(server_) << whyNot;
    Result<release::SigningKey> key = release::newSigningKey();
    ASSERT_TRUE(key) << key.error().message();
    key_ = *key;
    fs::create_directories(app_);
    fs::copy_file(KESTRUM_E2E_OLD, installed_);
    fs::permissions(installed_, fs::perms::owner_all);
  }

  // Signs the 1.0.1 build into the server folder `name`, made afresh (the
  // server's folder outlives a run under Wine).
  fs::path publish(const std::string& name) {
    const fs::path folder = server_->root / name;
    fs::remove_all(folder);
    const Result<release::SignedRelease> signedRelease = release::signRelease(
        {.version = "1.0.1", .executable = KESTRUM_E2E_NEW, .folder = fromFsPath(folder), .key = key_,
         .windowsExecutableOnly = kWindowsExecutables});
    EXPECT_TRUE(signedRelease) << signedRelease.error().message();
    testing::setTestEnvironment("KESTRUM_TEST_UPDATE_URL", server_->base(name));
    testing::setTestEnvironment("KESTRUM_TEST_UPDATE_KEY", encodeHex(key_.publicKey));
    testing::setTestEnvironment("KESTRUM_TEST_UPDATE_TRUST", fromFsPath(server_->cert));
    testing::setTestEnvironment("KESTRUM_E2E_LOG", fromFsPath(log_));
    return folder;
  }

  // Starts the installed program as the user would and waits for it.
  testing::ProgramRun startInstalled() {
    return testing::runProgram(fromFsPath(installed_), {"-data", fromFsPath(temp_ / "data")});
  }

  // Waits a little for a line the programs append to the log.
  std::string logOnceItHas(std::string_view text) {
    for (int i = 0; i < 300 && readFile(log_).find(text) == std::string::npos; ++i) {
      std::this_thread::sleep_for(100ms);
    }
    return readFile(log_);
  }

  // The update's folders left beside the program.
  int stagingFolders() {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(app_)) {
      count += entry.path().filename().string().starts_with(".kestrum-update-");
    }
    return count;
  }

  bool stagingGone() {
    for (int i = 0; i < 200 && stagingFolders() > 0; ++i) std::this_thread::sleep_for(100ms);
    return stagingFolders() == 0;
  }

  std::unique_ptr<testing::HttpsTestServer> server_;
  release::SigningKey key_;
  TempFolder temp_;
  fs::path app_ = temp_ / "app";
  fs::path installed_ = app_ / "cs2-kestrum.exe";
  fs::path log_ = temp_ / "programs.log";
};

TEST_F(UpdateEndToEnd, TheInstalledProgramUpdatesItselfToTheSignedRelease) {
  publish("e2e-release");
  const testing::ProgramRun old = startInstalled();
  EXPECT_EQ(old.exitCode, 0) << old.failure << old.err << readFile(log_);

  const std::string log = logOnceItHas("helper");
  EXPECT_EQ(log,
            "1.0.0 check available=1.0.1\n"
            "1.0.0 install started\n"
            "1.0.1 started\n"
            "1.0.0 helper done\n")
      << log;
  EXPECT_EQ(readFile(installed_), readFile(KESTRUM_E2E_NEW));
  const testing::ProgramRun version = testing::runProgram(fromFsPath(installed_), {"-version"});
  EXPECT_EQ(version.out.substr(0, version.out.find_last_not_of("\r\n") + 1), "1.0.1");
  EXPECT_TRUE(stagingGone());
}

TEST_F(UpdateEndToEnd, TamperedReleasesAreRefused) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& folder)> tamper;
    std::string log;
  };
  const Case cases[] = {
      {"manifest names another version",
       [](const fs::path& folder) {
         std::string manifest = readFile(folder / "latest.json");
         manifest.replace(manifest.find("1.0.1"), 5, "1.0.2");
         testing::writeFile(folder / "latest.json", manifest);
       },
       "1.0.0 check failed: Не удалось проверить обновления: подпись релиза не прошла проверку\n"},
      {"executable changed",
       [](const fs::path& folder) {
         const fs::path exe = folder / "CS2-Kestrum-1.0.1.exe";
         std::string program = readFile(exe);
         program[program.size() / 2] ^= 1;
         testing::writeFile(exe, program);
       },
       "1.0.0 check available=1.0.1\n"
       "1.0.0 install failed: Не удалось скачать обновление: размер или контрольная сумма файла "
       "обновления не совпадает\n"},
  };
  for (const Case& c : cases) {
    fs::remove(log_);
    c.tamper(publish("e2e-tampered"));
    const testing::ProgramRun old = startInstalled();
    EXPECT_EQ(old.exitCode, 1) << c.name;
    EXPECT_EQ(readFile(log_), c.log) << c.name;
    EXPECT_EQ(readFile(installed_), readFile(KESTRUM_E2E_OLD)) << c.name;
    EXPECT_EQ(stagingFolders(), 0) << c.name;
  }
}

}  // namespace
}  // namespace kestrum
