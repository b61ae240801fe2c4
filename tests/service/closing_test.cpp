// Closing the window ends the program at once: the server closes without
// waiting for the handlers still running, and the process ends with them
// in flight, its sessions file whole.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "held_analysis.h"
#include "json/json_file.h"
#include "json/json_writer.h"
#include "library/sources.h"
#include "parser/parser.h"
#include "run_program.h"
#include "running_service.h"
#include "service/started_service.h"
#include "storage/sessions_json.h"

namespace kestrum::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(Closing, ReturnsAtOnceWhileAnAnalysisIsInFlight) {
  TempFolder demos;
  writeFile(demos / "slow.dem", "slow");
  auto analysis = std::make_shared<HeldAnalysis>(5000ms);
  RunningService service(true, [analysis](const Source& source) { return (*analysis)(source); });
  ASSERT_TRUE(service.started()) << service.failure();
  ASSERT_EQ(service.post("/api/session", "{}").status, 200);
  std::string folder;
  json::appendString(folder, demos.string());
  ASSERT_EQ(service.post("/api/folder", R"({"session":"0001","folder":)" + folder + "}").status, 200);
  auto sources = listSources(demos.string());
  ASSERT_TRUE(sources && sources->size() == 1);

  Reply analysed;
  std::thread client([&] {
    analysed = service.post("/api/analyze", R"({"session":"0001","demo":")" + (*sources)[0].ID.text() + "\"}");
  });
  analysis->waitUntilHeld();
  const auto start = Clock::now();
  service.close();
  EXPECT_LT(Clock::now() - start, 1s) << "closing waited for the analysis";
  client.join();
  EXPECT_LT(Clock::now() - start, 1s) << "the client's connection was not cut";
  EXPECT_EQ(analysed.status, 0) << "an answer came after closing";

  sessionData stored;
  ASSERT_TRUE(readJSON(std::filesystem::path(service.app().dataDir) / "sessions.json", stored));
  ASSERT_EQ(stored.Sessions.size(), 1u);
  EXPECT_EQ(stored.Sessions[0].Folder, demos.string());
  analysis->release();  // the service's destructor waits for the handler
}

// The closing probe plays the program in window mode: see closing_probe.cpp.
TEST(Closing, TheProcessEndsAtOnceWithHandlersInFlight) {
  TempFolder data;
  TempFolder demos;
  writeFile(demos / "quick.dem", "quick");
  writeFile(demos / "slow.dem", "slow");
  const std::filesystem::path dataDir = data / "data";

  ProgramRun run = runProgram(KESTRUM_CLOSING_PROBE, {dataDir.string(), demos.string()});
  const auto exitedAt = std::chrono::system_clock::now();
  ASSERT_EQ(run.failure, "");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::smatch times;
  ASSERT_TRUE(std::regex_search(run.out, times, std::regex(R"(window closed at (\d+)\r?\nclosing took (\d+) ms)")))
      << run.out;
  const std::chrono::system_clock::time_point closedAt{std::chrono::milliseconds(std::stoll(times[1]))};
  EXPECT_LT(std::stoll(times[2]), 1000) << "closing waited for the handlers";
  EXPECT_LT(exitedAt - closedAt, 1s) << "the process outlived its window";

  // Stars were being written as the process ended: the file holds the
  // session whole, with or without the last star.
  sessionData stored;
  const Status read = readJSON(dataDir / "sessions.json", stored);
  ASSERT_TRUE(read) << read.error().message();
  ASSERT_EQ(stored.Sessions.size(), 1u);
  EXPECT_EQ(stored.Sessions[0].ID, "0001");
  EXPECT_EQ(stored.Sessions[0].Folder, demos.string());
}

// With 60 analyses of a big match queued, the two under way would run to
// their end before the process could go; closing stops them instead.
TEST(Closing, StopsTheRealAnalysesAndCachesNothingOfThem) {
  const std::filesystem::path scenario = std::filesystem::path(KESTRUM_SCENARIO_DEMOS) / "multi_kill.dem";
  if (!std::filesystem::exists(scenario)) GTEST_SKIP() << "scenario demo not built: " << scenario;
  TempFolder data;
  TempFolder demos;
  std::filesystem::copy_file(scenario, demos / "multi_kill.dem");
  auto sources = listSources(demos.string());
  ASSERT_TRUE(sources && sources->size() == 1);
  auto started = StartedService::start((data / "data").string(), true);
  ASSERT_TRUE(started) << started.error().message();
  StartedService& service = **started;
  // The same demo analyses before closing, so only the closing stops it.
  ASSERT_TRUE(service.app().catalog->read((*sources)[0]));
  const auto cacheFile = data / "data" / "demo-cache" / ((*sources)[0].ID.text() + ".json");
  ASSERT_TRUE(std::filesystem::remove(cacheFile));

  service.close();
  const Result<Demo> stopped = service.app().catalog->read((*sources)[0]);
  ASSERT_FALSE(stopped);
  EXPECT_NE(stopped.error().message().find(dem::kParseStopped), std::string::npos) << stopped.error().message();
  EXPECT_FALSE(std::filesystem::exists(cacheFile));
}

}  // namespace
}  // namespace kestrum::testing
