// The maintainer's commands, run as the program runs them.
#include "release_command.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/hex.h"
#include "releases/manifest.h"
#include "temp_folder.h"
#include "windows_image.h"

namespace kestrum::release {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

struct CommandRun {
  int code;
  std::string out, err;
};

CommandRun run(std::vector<std::string> args) {
  CommandRun r;
  r.code = runReleaseCommand(args, r.out, r.err);
  return r;
}

class ReleaseCommand : public ::testing::Test {
 protected:
  void SetUp() override { writeFile(exe_, testing::windowsImage() + "program"); }

  TempFolder temp_;
  std::string key_ = (temp_ / "secret.key").string();
  fs::path exe_ = temp_ / "cs2-kestrum.exe";
  std::string out_ = (temp_ / "upload").string();
};

TEST_F(ReleaseCommand, KeygenThenSignMakesAManifestThePublicKeyVerifies) {
  const CommandRun made = run({"keygen", key_});
  ASSERT_EQ(made.code, 0) << made.err;
  ASSERT_EQ(made.out.size(), 65u) << made.out;
  EXPECT_EQ(made.out.find_first_not_of("0123456789abcdef"), 64u) << made.out;
  EXPECT_EQ(fs::status(key_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(run({"public-key", key_}).out, made.out);

  const CommandRun signedRun = run({"sign", "--version", "1.0.1", "--exe", exe_.string(), "--key", key_, "--out=" + out_});
  ASSERT_EQ(signedRun.code, 0) << signedRun.err;
  EXPECT_EQ(signedRun.err, "");
  EXPECT_NE(signedRun.out.find(out_ + "/latest.json"), std::string::npos) << signedRun.out;
  const std::vector<uint8_t> publicKey = decodeHex(made.out.substr(0, 64));
  const Result<releases::Release> read = releases::Verify(readFile(fs::path(out_) / "latest.json"), publicKey);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->Version, "1.0.1");
}

TEST_F(ReleaseCommand, KeygenNeverOverwritesAFile) {
  writeFile(key_, "the old key\n");
  const CommandRun again = run({"keygen", key_});
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("уже существует"), std::string::npos) << again.err;
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(readFile(key_), "the old key\n");
}

TEST_F(ReleaseCommand, AKeyOthersMayReadIsNotUsed) {
  ASSERT_EQ(run({"keygen", key_}).code, 0);
  for (const fs::perms extra : {fs::perms::group_read, fs::perms::others_read, fs::perms::group_write}) {
    fs::permissions(key_, fs::perms::owner_read | fs::perms::owner_write | extra);
    const CommandRun r = run({"sign", "--version", "1.0.1", "--exe", exe_.string(), "--key", key_, "--out", out_});
    EXPECT_EQ(r.code, 1) << static_cast<int>(extra);
    EXPECT_NE(r.err.find("chmod 600"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out_));
    EXPECT_EQ(run({"public-key", key_}).code, 1);
  }
}

TEST_F(ReleaseCommand, ExitCodes) {
  ASSERT_EQ(run({"keygen", key_}).code, 0);
  writeFile(temp_ / "linux", "\x7f" "ELF" + std::string(0x100, '\0'));
  writeFile(temp_ / "not-a-key", "secret\n");
  fs::permissions(temp_ / "not-a-key", fs::perms::owner_read | fs::perms::owner_write);
  const std::string exe = exe_.string();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
  };
  const Case cases[] = {
      {"nothing", {}, 2},
      {"help", {"--help"}, 0},
      {"unknown command", {"publish"}, 2},
      {"keygen without a file", {"keygen"}, 2},
      {"sign without --out", {"sign", "--version", "1.0.1", "--exe", exe, "--key", key_}, 2},
      {"unknown flag", {"sign", "--version", "1.0.1", "--exe", exe, "--key", key_, "--out", out_, "--force", "1"}, 2},
      {"flag twice", {"sign", "--version", "1.0.1", "--version", "1.0.2", "--exe", exe, "--key", key_, "--out", out_}, 2},
      {"version not X.Y.Z", {"sign", "--version", "v1.0.1", "--exe", exe, "--key", key_, "--out", out_}, 2},
      {"not a Windows program", {"sign", "--version", "1.0.1", "--exe", (temp_ / "linux").string(), "--key", key_, "--out", out_}, 1},
      {"key file without a key", {"sign", "--version", "1.0.1", "--exe", exe, "--key", (temp_ / "not-a-key").string(), "--out", out_}, 1},
      {"missing key file", {"public-key", (temp_ / "missing").string()}, 1},
      {"signed", {"sign", "--version", "1.0.1", "--exe", exe, "--key", key_, "--out", out_}, 0},
      {"signed again", {"sign", "--version", "1.0.1", "--exe", exe, "--key", key_, "--out", out_}, 1},
  };
  for (const Case& c : cases) {
    const CommandRun r = run(c.args);
    EXPECT_EQ(r.code, c.code) << c.name << ": " << r.err;
    if (c.code == 2) {
      EXPECT_NE(r.err.find("использование:"), std::string::npos) << c.name;
    }
    if (c.code != 0) {
      EXPECT_EQ(r.out, "") << c.name;
    }
  }
}

}  // namespace
}  // namespace kestrum::release
