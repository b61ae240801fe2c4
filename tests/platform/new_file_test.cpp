// Files handed to the user in a folder others may write to: made only as
// new files, never through a link at the name, the next free name when the
// name is taken. Under Wine the CREATE_NEW branch runs.
#include "platform/new_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_folder.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::readFile;
using testing::writeFile;

TEST(NewFile, ATakenNameGetsTheNextFreeOneAndIsLeftAlone) {
  TempFolder out;
  writeFile(out / "01 clip.txt", "the editor's notes");
  fs::create_directory(out / "01 clip (2).txt");
  auto written = writeNewFile(out.string(), "01 clip", ".txt", "Раунд 2");
  ASSERT_TRUE(written) << written.error().message();
  EXPECT_EQ(*written, (out / "01 clip (3).txt").string());
  EXPECT_EQ(readFile(out / "01 clip (3).txt"), "Раунд 2");
  EXPECT_EQ(readFile(out / "01 clip.txt"), "the editor's notes");

  writeFile(out / "made.tmp", "video");
  auto moved = moveToFreeName((out / "made.tmp").string(), out.string(), "01 clip", ".txt");
  ASSERT_TRUE(moved) << moved.error().message();
  EXPECT_EQ(*moved, (out / "01 clip (4).txt").string());
  EXPECT_EQ(readFile(out / "01 clip.txt"), "the editor's notes");
}

#ifndef _WIN32
TEST(NewFile, ALinkAtTheNameIsNeverWrittenThrough) {
  TempFolder out;
  TempFolder home;
  writeFile(home / "victim", "untouched");
  fs::create_symlink(home / "victim", out / "01 clip.txt");
  fs::create_symlink(home / "missing", out / "01 clip (2).txt");
  auto written = writeNewFile(out.string(), "01 clip", ".txt", "report");
  ASSERT_TRUE(written) << written.error().message();
  EXPECT_EQ(*written, (out / "01 clip (3).txt").string());
  EXPECT_EQ(readFile(home / "victim"), "untouched");
  EXPECT_FALSE(fs::exists(home / "missing"));

  writeFile(out / "made.tmp", "video");
  auto moved = moveToFreeName((out / "made.tmp").string(), out.string(), "01 clip", ".txt");
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, (out / "01 clip (4).txt").string());
  EXPECT_TRUE(fs::is_symlink(out / "01 clip.txt"));
  EXPECT_EQ(readFile(home / "victim"), "untouched");
}
#endif

}  // namespace
}  // namespace kestrum
