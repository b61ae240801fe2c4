// The built program, run as a user or a script would run it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/version.h"
#include "platform/system_language.h"
#include "run_program.h"
#include "text/message.h"

namespace kestrum {
namespace {

using testing::runProgram;

// The language the program's usage and error box speak when runProgram
// starts it: Russian on Linux, where the child is given a Russian system;
// this process's own UI language on Windows, which the child shares.
std::string programText(Message message) {
#ifdef _WIN32
  return std::string(messageText(message, systemLanguage()));
#else
  return std::string(messageText(message, Language::Russian));
#endif
}

struct Case {
  const char* name;
  std::vector<std::string> args;
  int exitCode;
  const char* out;                 // exact standard output
  std::vector<std::string> inErr;  // each must appear on standard error
};

TEST(Program, ExitCodesAndOutputOfTheCommandLine) {
  const std::string usage = programText(Message::UsageUpdate);
  const std::string versionLine = std::string(appVersion) + "\n";
  const char* version = versionLine.c_str();
  const Case cases[] = {
      {"version", {"-version"}, 0, version, {}},
      {"version with serve", {"-serve", "--version=true"}, 0, version, {}},
      {"version before parse", {"-parse", "nowhere.dem", "-version"}, 0, version, {}},
      {"help", {"-h"}, 0, "", {"-serve", "-update-cleanup", usage}},
      {"help, long", {"-help"}, 0, "", {"-parse", programText(Message::UsageServe)}},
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
  const std::vector<std::string> paths = {
      "no such folder/match.dem",
      std::string(KESTRUM_SOURCE_DIR) + "/CMakeLists.txt",  // not a demo at all
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    auto run = runProgram(KESTRUM_PROGRAM, {"-parse", path});
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.shown, "");
  }
}

const std::filesystem::path kSamples = KESTRUM_SHARED_DEMOS;

TEST(Program, ParseOfRealDemosWithoutAMatchFails) {
  if (!std::filesystem::is_directory(kSamples)) GTEST_SKIP() << "no sample demos at " << kSamples;
  // The samples are seconds long: none holds a finished round. The other
  // game's demos are refused by the parser.
  const std::string noRounds = programText(Message::NoFinishedRounds);
  const std::pair<const char*, const char*> cases[] = {
      {"cs2_14065_de_nuke.dem", noRounds.c_str()},
      {"not_cs2/deadlock_10423_dl_midtown.dem", nullptr},
  };
  for (auto [file, message] : cases) {
    SCOPED_TRACE(file);
    auto run = runProgram(KESTRUM_PROGRAM, {"-parse", (kSamples / file).string()});
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    if (message) {
      EXPECT_EQ(run.shown.substr(0, run.shown.find_last_not_of('\n') + 1), message);
    } else {
      EXPECT_NE(run.shown, "");
    }
  }
}

TEST(Program, ParsePrintsOneDemoAsOneJSONLine) {
  // A scripted 24-round match, written from its script at build time.
  const std::filesystem::path demo = KESTRUM_SCENARIO_DEMOS "/full_match.dem";
  if (!std::filesystem::exists(demo)) GTEST_SKIP() << "scenario demo not built: " << demo;
  auto run = runProgram(KESTRUM_PROGRAM, {"-parse", demo.string(), "-serve"});
  ASSERT_EQ(run.failure, "");
  ASSERT_EQ(run.exitCode, 0) << run.shown;
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line, ending in a line feed";
  EXPECT_EQ(run.out.rfind(R"({"id":"analysis","name":"full_match.dem",)", 0), 0u) << run.out;
  EXPECT_EQ(run.out.find("scenario-demos"), std::string::npos) << "the path is never written";
}
}  // namespace
}  // namespace kestrum
