#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "analysis/records.h"
#include "analysis/records_json.h"
#include "json/json_file.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class JsonFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kestrum-json-file-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }

  static std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The names in `folder`, sorted.
  static std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

Source sample() { return Source{DemoID::unchecked("0123"), "a.dem", "C:\\a.dem"}; }

TEST_F(JsonFile, WritesByReplacementAndReadsBack) {
  const fs::path target = dir_ / "sessions.json";
  ASSERT_TRUE(writeJSON(target, Source{DemoID::unchecked("old"), "old.dem", ""}));
  ASSERT_TRUE(writeJSON(target, sample()));
  EXPECT_EQ(contentOf(target), "{\"id\":\"0123\",\"name\":\"a.dem\"}\n");
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"sessions.json"});
#ifndef _WIN32
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
#endif

  Source read;
  ASSERT_TRUE(readJSON(target, read));
  EXPECT_EQ(read, (Source{DemoID::unchecked("0123"), "a.dem", ""}));
}

TEST_F(JsonFile, MissingFileIsNotFoundAndLeavesTheValue) {
  Source value = sample();
  const Status s = readJSON(dir_ / "absent.json", value);
  ASSERT_FALSE(s);
  EXPECT_TRUE(s.error().isNotFound()) << s.error().message();
  EXPECT_EQ(value, sample());
}

TEST_F(JsonFile, ReadFailsOnBadContent) {
  const fs::path target = dir_ / "bad.json";
  std::ofstream(target) << R"({"id":5})";
  Source value;
  const Status s = readJSON(target, value);
  ASSERT_FALSE(s);
  EXPECT_FALSE(s.error().isNotFound());
}

TEST_F(JsonFile, FailedCreateLeavesNothingBehind) {
  std::ofstream(dir_ / "plain-file") << "x";
  struct Case {
    const char* name;
    fs::path target;
  };
  const Case cases[] = {
      {"folder missing", dir_ / "missing" / "t.json"},
      {"folder is a file", dir_ / "plain-file" / "t.json"},
  };
  for (const Case& c : cases) {
    const Status s = writeJSON(c.target, sample());
    ASSERT_FALSE(s) << c.name;
    EXPECT_EQ(s.error().message().rfind("createtemp ", 0), 0u) << s.error().message();
  }
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"plain-file"});
}

#ifndef _WIN32
TEST_F(JsonFile, UnwritableFolderIsAnError) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: folder permissions do not apply";
  const fs::path target = dir_ / "t.json";
  std::ofstream(target) << "old";
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  const Status s = writeJSON(target, sample());
  fs::permissions(dir_, fs::perms::owner_all);
  ASSERT_FALSE(s);
  EXPECT_TRUE(s.error().is(std::errc::permission_denied)) << s.error().message();
  EXPECT_EQ(contentOf(target), "old");
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"t.json"});
}
#endif

TEST_F(JsonFile, FailedRenameLeavesOldTargetAndNoTemporaryFile) {
  // A non-empty folder cannot be replaced by a file.
  const fs::path target = dir_ / "t.json";
  fs::create_directory(target);
  std::ofstream(target / "inside") << "kept";
  const Status s = writeJSON(target, sample());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message().rfind("rename ", 0), 0u) << s.error().message();
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"t.json"});
  EXPECT_EQ(contentOf(target / "inside"), "kept");
}

TEST_F(JsonFile, UnwritableValueWritesNothing) {
  const fs::path target = dir_ / "d.json";
  std::ofstream(target) << "old";
  DemoInfo info;
  info.TickRate = 1.0 / 0.0;
  ASSERT_FALSE(writeJSON(target, info));
  EXPECT_EQ(contentOf(target), "old");
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"d.json"});
}

TEST_F(JsonFile, MakePrivateDirCreatesEveryMissingParent) {
  const fs::path deep = dir_ / "a" / "b" / "c";
  ASSERT_TRUE(makePrivateDir(deep));
  ASSERT_TRUE(makePrivateDir(deep));  // existing is fine
  EXPECT_TRUE(fs::is_directory(deep));
#ifndef _WIN32
  for (const fs::path& p : {dir_ / "a", dir_ / "a" / "b", deep}) {
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_all) << p;
  }
#endif
  std::ofstream(dir_ / "file") << "x";
  EXPECT_FALSE(makePrivateDir(dir_ / "file"));
  EXPECT_FALSE(makePrivateDir(dir_ / "file" / "sub"));
}

}  // namespace
}  // namespace kestrum
