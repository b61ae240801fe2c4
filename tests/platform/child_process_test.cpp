// Starting a helper program: its arguments arrive as they were given,
// whatever a path holds (blanks, Cyrillic, '&', '%', quotes, a trailing
// backslash), its output comes back, and on Windows it opens no console
// window. The stand-in is named ffmpeg, as the program it stands in for.
#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "temp_folder.h"

namespace kestrum {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;
using testing::readFile;

TEST(ChildProcess, ArgumentsArriveUnchangedWithoutAConsoleWindow) {
  TempFolder folder;
  const std::string record = (folder / "arguments.txt").string();
#ifdef _WIN32
  _putenv_s("KESTRUM_FFMPEG_RECORD", record.c_str());
#else
  setenv("KESTRUM_FFMPEG_RECORD", record.c_str(), 1);
#endif
  const std::vector<std::string> args{
      "-i", "D:\\Мои клипы\\01 a & b\\take0000\\kestrum\\video.mp4", "C:\\100% done\\x.mp4",
      "say \"hi\"", "trailing\\", "", "%PATH%", "^&|<>"};
  auto ran = runChild({KESTRUM_FFMPEG_STAND_IN, args, 30s, {}});
  ASSERT_TRUE(ran) << ran.error().message();
  EXPECT_EQ(ran->exitCode, 1);
  EXPECT_EQ(lastLines(ran->output, 1), "stand-in: last line of its report");
  std::string expected;
  for (const std::string& arg : args) expected += arg + "\n";
#ifdef _WIN32
  expected += "console: no\n";
#endif
  EXPECT_EQ(readFile(folder / "arguments.txt"), expected);
}

TEST(ChildProcess, AProgramThatIsNotThereFailsToStart) {
  TempFolder folder;
  auto ran = runChild({(folder / "no-such-program").string(), {}, 5s, {}});
  EXPECT_FALSE(ran);
}

TEST(ChildProcess, LastLinesSkipBlankOnes) {
  EXPECT_EQ(lastLines("a\r\nb\n\n  \nc\n", 2), "b\nc");
  EXPECT_EQ(lastLines("", 3), "");
}

}  // namespace
}  // namespace kestrum
