#include "sign_release.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "releases/manifest.h"
#include "temp_folder.h"
#include "windows_executable.h"
#include "windows_image.h"

namespace kestrum::release {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempFolder;
using testing::windowsImage;
using testing::writeFile;

TEST(WindowsExecutable, OnlyA64BitWindowsImagePasses) {
  std::string truncated = windowsImage();
  truncated.resize(0x80 + 5);  // the machine field cut in half
  std::string beyondEnd = windowsImage();
  testing::putLittleEndian(beyondEnd, 0x3C, 0xFFFFFFFF, 4);
  struct Case {
    const char* name;
    std::string bytes;
    bool passes;
  };
  const Case cases[] = {
      {"x64", windowsImage(), true},
      {"x64, headers far in", windowsImage(0x8664, 0x1000, 0x1100), true},
      {"x86", windowsImage(0x014C), false},
      {"ARM64", windowsImage(0xAA64), false},
      {"ELF", "\x7f" "ELF" + std::string(0x100, '\0'), false},
      {"no PE signature at the offset", windowsImage(0x8664, 0x80).replace(0x80, 2, "NE"), false},
      {"offset past the end", beyondEnd, false},
      {"machine cut off", truncated, false},
      {"only MZ", "MZ", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checkWindowsExecutable(c.bytes).has_value(), c.passes) << c.name;
  }
}

class SignRelease : public ::testing::Test {
 protected:
  void SetUp() override {
    Result<SigningKey> key = newSigningKey();
    ASSERT_TRUE(key);
    key_ = *key;
    writeFile(exe_, program_);
  }

  Result<SignedRelease> sign(const std::string& version, const fs::path& exe) {
    return signRelease({.version = version, .executable = exe.string(), .folder = out_.string(), .key = key_});
  }

  std::set<std::string> folderNames() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(out_)) names.insert(entry.path().filename().string());
    return names;
  }

  SigningKey key_;
  TempFolder temp_;
  fs::path exe_ = temp_ / "build" / "cs2-kestrum.exe";
  fs::path out_ = temp_ / "upload";
  std::string program_ = windowsImage() + "program 1.2.3";
};

TEST_F(SignRelease, ThePublishedFolderIsWhatTheProgramAccepts) {
  const Result<SignedRelease> done = sign("1.2.3", exe_);
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_EQ(folderNames(), (std::set<std::string>{"latest.json", "CS2-Kestrum-1.2.3.exe"}));
  EXPECT_EQ(readFile(out_ / "CS2-Kestrum-1.2.3.exe"), program_);

  const Result<releases::Release> read = releases::Verify(readFile(out_ / "latest.json"), key_.publicKey);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->Version, "1.2.3");
  EXPECT_EQ(read->Size, static_cast<int64_t>(program_.size()));
  EXPECT_EQ(read->SHA256, done->release.SHA256);
#ifndef _WIN32
  // A web server reads them as another user.
  for (const char* name : {"latest.json", "CS2-Kestrum-1.2.3.exe"}) {
    EXPECT_EQ(fs::status(out_ / name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read)
        << name;
  }
#endif

  // The next release replaces the manifest; the older executable stays for
  // clients that are fetching it right now.
  writeFile(exe_, program_ + ".4");
  ASSERT_TRUE(sign("1.2.4", exe_));
  EXPECT_EQ(folderNames(),
            (std::set<std::string>{"latest.json", "CS2-Kestrum-1.2.3.exe", "CS2-Kestrum-1.2.4.exe"}));
  EXPECT_EQ(releases::Verify(readFile(out_ / "latest.json"), key_.publicKey)->Version, "1.2.4");
}

TEST_F(SignRelease, RefusalsLeaveTheFolderAsItWas) {
  ASSERT_TRUE(sign("1.2.3", exe_));
  const std::string published = readFile(out_ / "latest.json");
  const std::set<std::string> names = folderNames();

  const fs::path elf = temp_ / "build" / "linux";
  writeFile(elf, "\x7f" "ELF" + std::string(0x200, '\0'));
  const fs::path empty = temp_ / "build" / "empty.exe";
  writeFile(empty, "");
  const fs::path huge = temp_ / "build" / "huge.exe";
  writeFile(huge, windowsImage() + std::string(releases::kMaxReleaseSize - 0x200 + 1, 'x'));

  struct Case {
    const char* name;
    std::string version;
    fs::path exe;
    std::string message;  // a part of it
  };
  const Case cases[] = {
      {"same version", "1.2.3", exe_, "не новее опубликованной"},
      {"older version", "1.2.2", exe_, "версии 1.2.3"},
      {"newer patch of an older minor", "1.1.9", exe_, "не новее"},
      {"two numbers", "1.3", exe_, std::string(kNotAVersion)},
      {"leading zero", "1.03.0", exe_, std::string(kNotAVersion)},
      {"suffix", "1.3.0-rc1", exe_, std::string(kNotAVersion)},
      {"not a Windows program", "1.3.0", elf, "не 64-битная программа Windows"},
      {"empty program", "1.3.0", empty, "файл пуст"},
      {"too large", "1.3.0", huge, "больше 26214400 байт"},
      {"missing program", "1.3.0", temp_ / "build" / "missing.exe", "missing.exe"},
  };
  for (const Case& c : cases) {
    const Result<SignedRelease> done = sign(c.version, c.exe);
    ASSERT_FALSE(done) << c.name;
    EXPECT_NE(done.error().message().find(c.message), std::string::npos)
        << c.name << ": " << done.error().message();
    EXPECT_EQ(readFile(out_ / "latest.json"), published) << c.name;
    EXPECT_EQ(folderNames(), names) << c.name;
  }
}

TEST_F(SignRelease, AFolderSignedWithAnotherKeyIsNotTakenOver) {
  ASSERT_TRUE(sign("1.2.3", exe_));
  const std::string published = readFile(out_ / "latest.json");
  key_ = *newSigningKey();
  const Result<SignedRelease> done = sign("2.0.0", exe_);
  ASSERT_FALSE(done);
  EXPECT_NE(done.error().message().find("не проверяется этим ключом"), std::string::npos)
      << done.error().message();
  EXPECT_EQ(readFile(out_ / "latest.json"), published);
}

}  // namespace
}  // namespace kestrum::release
