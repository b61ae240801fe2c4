// The built program, run as a user or a script would run it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"

namespace kestrum {
namespace {

using testing::runProgram;

struct Case {
  const char* name;
  std::vector<std::string> args;
  int exitCode;
  const char* out;                 // exact standard output
  std::vector<std::string> inErr;  // each must appear on standard error
};

TEST(Program, ExitCodesAndOutputOfTheCommandLine) {
  const std::string usage = "внутренний аргумент установки обновления";
  const Case cases[] = {
      {"version", {"-version"}, 0, "1.0.0\n", {}},
      {"version with serve", {"-serve", "--version=true"}, 0, "1.0.0\n", {}},
      {"version before parse", {"-parse", "nowhere.dem", "-version"}, 0, "1.0.0\n", {}},
      {"help", {"-h"}, 0, "", {"-serve", "-update-cleanup", usage}},
      {"help, long", {"-help"}, 0, "", {"-parse", "показать интерфейс в браузере"}},
      {"unknown flag", {"-version", "-bogus"}, 2, "", {"-bogus", "-update-parent", usage}},
      {"bad number", {"-update-parent", "abc", "-version"}, 2, "", {"abc", "-data"}},
      {"bad boolean", {"-version=maybe"}, 2, "", {"maybe", "-serve"}},
      {"missing value", {"-data"}, 2, "", {"-data", "-version"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = runProgram(KESTRUM_PROGRAM, c.args);
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, c.out);
    for (const std::string& s : c.inErr) {
      EXPECT_NE(run.err.find(s), std::string::npos) << "missing " << s << " in\n" << run.err;
    }
    if (c.exitCode == 0 && c.inErr.empty()) {
      EXPECT_EQ(run.err, "");
    }
  }
}

TEST(Program, FailedParseShowsTheErrorAndPrintsNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {"-parse", "no such folder/match.dem"},
      {"-parse", std::string(KESTRUM_SOURCE_DIR) + "/CMakeLists.txt"},  // not a demo
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[1]);
    auto run = runProgram(KESTRUM_PROGRAM, args);
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.shown, "");
  }
}

TEST(Program, ParsePrintsOneDemoAsOneJSONLine) {
#ifndef KESTRUM_HAVE_ANALYSIS
  GTEST_SKIP() << "the demo analysis is not part of this build";
#else
  const std::filesystem::path demo =
      std::filesystem::path(KESTRUM_SHARED_DEMOS) / "cs2_14065_de_nuke.dem";
  if (!std::filesystem::exists(demo)) GTEST_SKIP() << "sample demos not found at " << demo;
  auto run = runProgram(KESTRUM_PROGRAM, {"-parse", demo.string()});
  ASSERT_EQ(run.failure, "");
  EXPECT_EQ(run.exitCode, 0) << run.shown;
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line, ending in a line feed";
  EXPECT_NE(run.out.find(R"("id":"analysis")"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(R"("name":"cs2_14065_de_nuke.dem")"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(R"("path")"), std::string::npos) << "the path is never written";
  EXPECT_EQ(run.out.find("shared"), std::string::npos) << "the path is never written";
#endif
}

}  // namespace
}  // namespace kestrum
