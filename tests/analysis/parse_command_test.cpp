// The -parse mode end to end: the program itself on generated scenario demos
// (compared with JSON written by hand from each script, in expected/) and on
// the real sample demos.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "analysis/records.h"
#include "analysis/records_json.h"
#include "platform/system_language.h"
#include "run_program.h"
#include "text/message.h"

namespace kestrum::testing {
namespace {

namespace fs = std::filesystem;

// The program's error box speaks the system's language: on Linux runProgram
// gives the child a Russian one; on Windows the child shares this process's.
#ifdef _WIN32
const std::string kNoFinishedRounds(messageText(Message::NoFinishedRounds, systemLanguage()));
#else
const std::string kNoFinishedRounds = "В записи не найдено законченных раундов матча.";
#endif
constexpr const char* kParserFailure = "failed to parse demo: ";

const fs::path kSource = KESTRUM_SOURCE_DIR;
const fs::path kSharedDemos = KESTRUM_SHARED_DEMOS;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// JSON written by hand, spaced for reading, as the program writes it (only
// with the demo writer, which the Windows build lacks): the
// white space outside strings dropped, and one line feed at the end.
[[maybe_unused]] std::string compact(std::string_view text) {
  std::string out;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      out.push_back(c);
      if (c == '\\' && i + 1 < text.size()) {
        out.push_back(text[++i]);
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
      out.push_back(c);
    } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
      out.push_back(c);
    }
  }
  return out + "\n";
}

// A scratch folder for demos made by a test, removed with the fixture.
class ParseCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = fs::temp_directory_path() /
               ("kestrum-parse-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
  }
  void TearDown() override { fs::remove_all(scratch_); }

  // Writes the scenario demo `name` from its committed script.
  fs::path scenarioDemo([[maybe_unused]] const std::string& name) {
#ifndef KESTRUM_DEMOWRITER
    return {};
#else
    const fs::path demo = scratch_ / (name + ".dem");
    const ProgramRun run = runProgram(
        KESTRUM_DEMOWRITER, {(kSource / "tests/fixtures/scenarios" / (name + ".match")).string(), demo.string()});
    EXPECT_EQ(run.exitCode, 0) << "demowriter " << name << ": " << run.failure << run.err;
    return demo;
#endif
  }

  // Runs -parse and checks the failure shape: exit code 1, nothing on
  // standard output, the message shown.
  std::string failedParse(const fs::path& demo) {
    const ProgramRun run = runProgram(KESTRUM_PROGRAM, {"-parse", demo.string()});
    EXPECT_EQ(run.failure, "");
    EXPECT_EQ(run.exitCode, 1) << demo;
    EXPECT_EQ(run.out, "") << demo;
    std::string shown = run.shown;
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
    return shown;
  }

  fs::path scratch_;
};

TEST_F(ParseCommand, ScenarioDemosPrintTheExpectedDemo) {
#ifndef KESTRUM_DEMOWRITER
  GTEST_SKIP() << "the demo writer is not part of this build";
#else
  size_t checked = 0;
  for (const auto& entry : fs::directory_iterator(kSource / "tests/analysis/expected")) {
    if (entry.path().extension() != ".json") continue;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    // Written by hand, spaced for reading; the program writes it compactly
    // with the members in the same order.
    const std::string want = compact(readFile(entry.path()));

    const ProgramRun run = runProgram(KESTRUM_PROGRAM, {"-parse", scenarioDemo(name).string()});
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.exitCode, 0) << run.shown;
    EXPECT_EQ(run.out, want);
    ++checked;
  }
  EXPECT_GT(checked, 0u);
#endif
}

// The full match is too long to write out by hand; these are the facts of
// its script that only a whole match shows.
TEST_F(ParseCommand, FullMatchKeepsItsNameAcrossTheSwapAndFindsBothPistolRounds) {
#ifndef KESTRUM_DEMOWRITER
  GTEST_SKIP() << "the demo writer is not part of this build";
#else
  const ProgramRun run = runProgram(KESTRUM_PROGRAM, {"-parse", scenarioDemo("full_match").string()});
  ASSERT_EQ(run.exitCode, 0) << run.failure << run.shown;
  Demo demo;
  const auto decoded = json::decode(run.out, demo);
  ASSERT_TRUE(decoded) << decoded.error().message();
  EXPECT_EQ(demo.Rounds, 24);
  EXPECT_EQ(demo.Match, "Alpha vs Beta");
  EXPECT_EQ(demo.Teams, (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(demo.RoundTimeline.size(), 24u);

  std::map<std::string, Moment> byID;
  for (const Moment& m : demo.Moments) {
    byID[m.ID] = m;
    EXPECT_GT(m.Tick, 3000) << "a warm-up kill became a moment: " << m.ID;
  }
  const struct {
    const char* id;
    const char* side;
    const char* team;
    teamBuy buy;
  } want[] = {
      {"analysis-1-76561198000000002", "CT", "Alpha", {.Kind = "pistol", .Equipment = 4000, .Players = 5}},
      {"analysis-13-76561198000000009", "CT", "Beta", {.Kind = "pistol", .Equipment = 4000, .Players = 5}},
      {"analysis-14-76561198000000001", "T", "Alpha", {.Kind = "full", .Equipment = 22000, .Players = 5}},
  };
  for (const auto& w : want) {
    SCOPED_TRACE(w.id);
    ASSERT_TRUE(byID.contains(w.id));
    const Moment& m = byID[w.id];
    EXPECT_EQ(m.Side, w.side);
    EXPECT_EQ(m.Team, w.team);
    EXPECT_EQ(m.Kills.size(), 3u);
    ASSERT_TRUE(m.OpponentBuy);
    EXPECT_EQ(*m.OpponentBuy, w.buy);
  }
#endif
}

TEST_F(ParseCommand, WarmUpOnlyScenarioHasNoFinishedRound) {
#ifndef KESTRUM_DEMOWRITER
  GTEST_SKIP() << "the demo writer is not part of this build";
#else
  EXPECT_EQ(failedParse(scenarioDemo("warmup_only")), kNoFinishedRounds);
#endif
}

TEST_F(ParseCommand, RealSampleDemosHoldNoFinishedRound) {
  if (!fs::is_directory(kSharedDemos)) GTEST_SKIP() << "sample demos not found at " << kSharedDemos;
  size_t checked = 0;
  for (const auto& entry : fs::directory_iterator(kSharedDemos)) {
    if (entry.path().extension() != ".dem") continue;
    EXPECT_EQ(failedParse(entry.path()), kNoFinishedRounds) << entry.path();
    ++checked;
  }
  EXPECT_EQ(checked, 7u);
}

TEST_F(ParseCommand, OtherGamesAndTruncatedFilesFailWithTheParsersError) {
  if (!fs::is_directory(kSharedDemos)) GTEST_SKIP() << "sample demos not found at " << kSharedDemos;
  std::vector<fs::path> demos;
  for (const auto& entry : fs::directory_iterator(kSharedDemos / "not_cs2")) demos.push_back(entry.path());
  ASSERT_FALSE(demos.empty());

  const std::string whole = readFile(kSharedDemos / "cs2_14065_de_nuke.dem");
  const fs::path truncated = scratch_ / "truncated.dem";
  std::ofstream(truncated, std::ios::binary) << whole.substr(0, whole.size() / 2);
  demos.push_back(truncated);

  for (const fs::path& demo : demos) {
    EXPECT_EQ(failedParse(demo).rfind(kParserFailure, 0), 0u) << demo;
  }
}

}  // namespace
}  // namespace kestrum::testing
