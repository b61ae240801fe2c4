#include "cleanup/demo_cleanup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "temp_folder.h"

namespace kestrum {
namespace {

// The Russian texts, as users have always read them.
const std::string kCleanupTokenMissing = "Открой окно очистки и подтверди список демок.";
const std::string kCleanupListChanged = "Список демок изменился. Открой окно очистки заново и проверь новый список.";

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::readFile;
using testing::writeFile;

using Names = std::vector<std::string>;

std::string messageOf(const Result<CleanupAnswer>& r) {
  return r ? std::string() : r.error().message();
}

// Creates a symbolic link, or tells why the system would not.
bool makeLink(const fs::path& target, const fs::path& link, bool toFolder = false) {
  std::error_code error;
  if (toFolder) {
    fs::create_directory_symlink(target, link, error);
  } else {
    fs::create_symlink(target, link, error);
  }
  return !error;
}

class DemoCleanupTest : public ::testing::Test {
 protected:
  TempFolder root;
  fs::path folder = root / "csgo";
  demoCleanup cleanup;

  void SetUp() override { fs::create_directory(folder); }

  std::string path() const { return folder.string(); }
  void demo(const std::string& name, std::string_view content = "demo") {
    writeFile(folder / name, content);
  }
  Result<CleanupAnswer> preview() { return cleanup.run(path(), false, "ignored"); }
  Result<CleanupAnswer> confirm(const std::string& token) { return cleanup.run(path(), true, token); }
};

TEST_F(DemoCleanupTest, AFolderWithoutDemosGivesNoToken) {
  demo("notes.txt");
  const auto planned = preview();
  ASSERT_TRUE(planned) << messageOf(planned);
  EXPECT_EQ(planned->folder, path());
  EXPECT_EQ(planned->files, Names{});
  EXPECT_EQ(planned->token, "");
  EXPECT_EQ(messageOf(confirm("")), kCleanupTokenMissing);
}

TEST_F(DemoCleanupTest, ListsOnlyRegularDemoFilesDirectlyInTheFolder) {
  TempFolder outside;
  writeFile(outside / "elsewhere.dem", "keep me");
  for (const char* name : {"a.dem", "B.dem", "c.DEM", "d.Dem", "a.dem.bak", "a.demo", "dem"}) {
    demo(name);
  }
  fs::create_directory(folder / "x.dem");
  writeFile(folder / "sub" / "deep.dem", "keep me");
  const bool links = makeLink(folder / "a.dem", folder / "link.dem") &&
                     makeLink(outside / "elsewhere.dem", folder / "out.dem") &&
                     makeLink(outside.path(), folder / "outdir.dem", true);

  const auto planned = preview();
  ASSERT_TRUE(planned) << messageOf(planned);
  // Byte order: upper-case names first.
  EXPECT_EQ(planned->files, (Names{"B.dem", "a.dem", "c.DEM", "d.Dem"}));
  EXPECT_EQ(planned->token.size(), 26u);

  const auto done = confirm(planned->token);
  ASSERT_TRUE(done) << messageOf(done);
  EXPECT_TRUE(done->confirmation);
  EXPECT_EQ(done->deleted, 4);
  EXPECT_EQ(done->failed, Names{});
  for (const char* gone : {"a.dem", "B.dem", "c.DEM", "d.Dem"}) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / gone))) << gone;
  }
  for (const char* kept : {"a.dem.bak", "a.demo", "dem", "x.dem", "sub/deep.dem"}) {
    EXPECT_TRUE(fs::exists(folder / kept)) << kept;
  }
  EXPECT_EQ(readFile(outside / "elsewhere.dem"), "keep me");
  if (links) {
    for (const char* link : {"link.dem", "out.dem", "outdir.dem"}) {
      EXPECT_TRUE(fs::is_symlink(folder / link)) << link;
    }
  }
}

TEST_F(DemoCleanupTest, ATokenServesOnce) {
  demo("a.dem");
  const auto planned = preview();
  ASSERT_TRUE(planned);
  EXPECT_EQ(messageOf(confirm("WRONGTOKENWRONGTOKENWRONGT")), kCleanupTokenMissing);
  EXPECT_EQ(messageOf(confirm("")), kCleanupTokenMissing);
  // A wrong token left the plan pending.
  ASSERT_TRUE(confirm(planned->token));
  EXPECT_EQ(messageOf(confirm(planned->token)), kCleanupTokenMissing);
}

TEST_F(DemoCleanupTest, OnlyTheLatestPreviewConfirms) {
  demo("a.dem");
  const auto first = preview();
  const auto second = preview();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->token, second->token);
  EXPECT_EQ(messageOf(confirm(first->token)), kCleanupTokenMissing);
  const auto done = confirm(second->token);
  ASSERT_TRUE(done) << messageOf(done);
  EXPECT_EQ(done->deleted, 1);
}

TEST_F(DemoCleanupTest, AnyChangeSincePreviewMakesThePlanStale) {
  const auto later = fs::file_time_type::clock::now() + std::chrono::hours(1);
  const struct {
    const char* name;
    std::function<void(const fs::path&)> change;
  } cases[] = {
      {"a listed file grows", [](const fs::path& f) { writeFile(f / "a.dem", "demo and more"); }},
      {"a listed file is touched", [&](const fs::path& f) { fs::last_write_time(f / "a.dem", later); }},
      {"a demo is added", [](const fs::path& f) { writeFile(f / "c.dem", "new"); }},
      {"a demo is removed", [](const fs::path& f) { fs::remove(f / "b.dem"); }},
      {"a demo is renamed", [](const fs::path& f) { fs::rename(f / "b.dem", f / "b2.dem"); }},
      {"a demo is replaced by a copy",
       [](const fs::path& f) {
         fs::copy_file(f / "b.dem", f / "copy");
         fs::rename(f / "copy", f / "b.dem");
       }},
      {"the folder is replaced",
       [](const fs::path& f) {
         const fs::path old = f.string() + "-old";
         fs::rename(f, old);
         fs::create_directory(f);
         for (const auto& entry : fs::directory_iterator(old)) {
           fs::copy_file(entry.path(), f / entry.path().filename());
           fs::last_write_time(f / entry.path().filename(), entry.last_write_time());
         }
       }},
  };
  for (const auto& c : cases) {
    fs::remove_all(folder);
    fs::remove_all(folder.string() + "-old");
    fs::create_directory(folder);
    demo("a.dem");
    demo("b.dem");
    const auto planned = preview();
    ASSERT_TRUE(planned) << c.name;
    ASSERT_EQ(planned->files, (Names{"a.dem", "b.dem"})) << c.name;
    c.change(folder);

    EXPECT_EQ(messageOf(confirm(planned->token)), kCleanupListChanged) << c.name;
    EXPECT_EQ(messageOf(confirm(planned->token)), kCleanupTokenMissing) << c.name;
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) {
      left.insert(entry.path().filename().string());
    }
    EXPECT_TRUE(left.contains("a.dem")) << c.name << ": nothing may be deleted";
  }
}

TEST_F(DemoCleanupTest, AFileThatChangesJustBeforeItsRemovalIsNamedInFailed) {
  demo("a.dem");
  demo("b.dem");
  demo("c.dem");
  cleanup.setBeforeRemoval([&](const std::string& name) {
    if (name == "b.dem") writeFile(folder / "b.dem", "recorded again");
  });
  const auto planned = preview();
  ASSERT_TRUE(planned);
  const auto done = confirm(planned->token);
  ASSERT_TRUE(done) << messageOf(done);
  EXPECT_EQ(done->deleted, 2);
  EXPECT_EQ(done->failed, Names{"b.dem"});
  EXPECT_EQ(readFile(folder / "b.dem"), "recorded again");
  EXPECT_FALSE(fs::exists(folder / "a.dem"));
  EXPECT_FALSE(fs::exists(folder / "c.dem"));
}

#ifdef _WIN32
// The C runtime opens files without sharing deletion, as a game still
// writing a demo would.
TEST_F(DemoCleanupTest, AFileInUseIsNamedInFailed) {
  demo("a.dem");
  demo("b.dem");
  const auto planned = preview();
  ASSERT_TRUE(planned);
  std::ifstream inUse(folder / "b.dem");
  ASSERT_TRUE(inUse.is_open());
  const auto done = confirm(planned->token);
  ASSERT_TRUE(done) << messageOf(done);
  EXPECT_EQ(done->deleted, 1);
  EXPECT_EQ(done->failed, Names{"b.dem"});
  inUse.close();
  EXPECT_TRUE(fs::exists(folder / "b.dem"));
}
#endif

TEST_F(DemoCleanupTest, AFileReplacedByAFolderJustBeforeItsRemovalIsNamedInFailed) {
  demo("a.dem");
  cleanup.setBeforeRemoval([&](const std::string&) {
    fs::remove(folder / "a.dem");
    fs::create_directory(folder / "a.dem");
  });
  const auto planned = preview();
  ASSERT_TRUE(planned);
  const auto done = confirm(planned->token);
  ASSERT_TRUE(done) << messageOf(done);
  EXPECT_EQ(done->deleted, 0);
  EXPECT_EQ(done->failed, Names{"a.dem"});
  EXPECT_TRUE(fs::is_directory(folder / "a.dem"));
}

TEST_F(DemoCleanupTest, AMissingFolderFailsAndDropsThePlan) {
  demo("a.dem");
  const auto planned = preview();
  ASSERT_TRUE(planned);
  fs::rename(folder, root / "moved");
  const auto missing = preview();
  EXPECT_TRUE(messageOf(missing).starts_with("Не удалось открыть папку CS2: ")) << messageOf(missing);
  EXPECT_TRUE(missing.error().isNotFound());
  fs::rename(root / "moved", folder);
  EXPECT_EQ(messageOf(confirm(planned->token)), kCleanupTokenMissing);
  EXPECT_TRUE(fs::exists(folder / "a.dem"));
}

TEST(CleanupToken, Has26CharactersOfTheBase32Alphabet) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string token = newCleanupToken();
    ASSERT_EQ(token.size(), 26u);
    EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"), std::string::npos)
        << token;
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(CleanupFolder, ConfinesNamesToTheFolder) {
  TempFolder root;
  writeFile(root / "inner" / "a.dem", "demo");
  writeFile(root / "secret.dem", "outside");
  auto opened = CleanupFolder::open((root / "inner").string());
  ASSERT_TRUE(opened) << opened.error().message();
  for (const char* name : {"../secret.dem", "..", "", "sub/a.dem"}) {
    EXPECT_FALSE(opened->facts(name)) << name;
  }
  EXPECT_FALSE(opened->facts((root / "secret.dem").string()));
  const auto own = opened->facts(".");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->kind, FileKind::folder);
  const auto demo = opened->facts("a.dem");
  ASSERT_TRUE(demo);
  EXPECT_EQ(demo->kind, FileKind::regular);
  EXPECT_EQ(demo->size, 4);

  FileFacts outside = *demo;
  outside.name = "../secret.dem";
  EXPECT_FALSE(opened->removeSame(outside));
  EXPECT_EQ(readFile(root / "secret.dem"), "outside");

  if (makeLink(root / "secret.dem", root / "inner" / "x.dem")) {
    const auto link = opened->facts("x.dem");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->kind, FileKind::link);
  }
}

TEST(CleanupFolder, SameFileNeedsIdentitySizeTimeAndARegularFile) {
  const FileFacts base{"a.dem", 10, 1000, FileKind::regular, {1, 2}};
  EXPECT_TRUE(sameCleanupFile(base, base));
  const struct {
    const char* name;
    std::function<void(FileFacts&)> change;
  } cases[] = {
      {"size", [](FileFacts& f) { f.size = 11; }},
      {"time", [](FileFacts& f) { f.modifiedNs = 1001; }},
      {"file", [](FileFacts& f) { f.identity.file = 3; }},
      {"volume", [](FileFacts& f) { f.identity.volume = 9; }},
      {"kind", [](FileFacts& f) { f.kind = FileKind::link; }},
  };
  for (const auto& c : cases) {
    FileFacts fresh = base;
    c.change(fresh);
    EXPECT_FALSE(sameCleanupFile(base, fresh)) << c.name;
  }
  FileFacts renamed = base;
  renamed.name = "b.dem";  // the name is not part of the test
  EXPECT_TRUE(sameCleanupFile(base, renamed));
}

}  // namespace
}  // namespace kestrum
