// Requests run at once: analyses share the catalog's two slots while quick
// commands keep answering, because every connection has its own thread.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "json/json_writer.h"
#include "library/sources.h"
#include "running_service.h"

namespace kestrum::testing {
namespace {

// An analysis that takes a while and records how many ran at once. The
// demo "cached.dem" is quick, so that it can be analysed up front.
class SlowAnalysis {
 public:
  Result<Demo> operator()(const Source& source) {
    if (source.Name == "cached.dem") return fakeAnalysis(source);
    {
      std::lock_guard lock(mu_);
      ++running_;
      most_ = std::max(most_, running_);
      ++started_;
      changed_.notify_all();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    {
      std::lock_guard lock(mu_);
      --running_;
    }
    return fakeAnalysis(source);
  }

  void waitForStarts(int count) {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [&] { return started_ >= count; });
  }
  int most() {
    std::lock_guard lock(mu_);
    return most_;
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  int running_ = 0;
  int most_ = 0;
  int started_ = 0;
};

TEST(Concurrency, TwentyAnalysesShareTwoSlotsWhileAStarStillAnswers) {
  TempFolder demos;
  for (int i = 0; i < 20; ++i) writeFile(demos / ("demo" + std::to_string(i) + ".dem"), std::to_string(i));
  writeFile(demos / "cached.dem", "cached");
  auto analysis = std::make_shared<SlowAnalysis>();
  RunningService service(true, [analysis](const Source& source) { return (*analysis)(source); });
  ASSERT_TRUE(service.started()) << service.failure();
  ASSERT_EQ(service.post("/api/session", "{}").status, 200);
  std::string folder;
  json::appendString(folder, demos.string());
  ASSERT_EQ(service.post("/api/folder", R"({"session":"0001","folder":)" + folder + "}").status, 200);

  auto sources = listSources(demos.string());
  ASSERT_TRUE(sources);
  std::string cached;
  for (const Source& source : *sources) {
    if (source.Name == "cached.dem") cached = source.ID.text();
  }
  ASSERT_EQ(service.post("/api/analyze", R"({"session":"0001","demo":")" + cached + "\"}").status, 200);

  std::vector<std::thread> clients;
  std::vector<int> statuses(sources->size(), 0);
  for (size_t i = 0; i < sources->size(); ++i) {
    if ((*sources)[i].ID.text() == cached) continue;
    clients.emplace_back([&, i] {
      statuses[i] = service.post("/api/analyze", R"({"session":"0001","demo":")" + (*sources)[i].ID.text() + "\"}").status;
    });
  }
  analysis->waitForStarts(2);
  // Analyses are under way and more wait for a slot: a star still answers.
  Reply star = service.post("/api/favorite", R"({"session":"0001","demo":")" + cached +
                                                 R"(","moment":")" + cached + R"(-1","selected":true})");
  EXPECT_EQ(star.status, 200) << star.body;
  EXPECT_GT(service.app().catalog->analysesUnderWay(), 0u) << "the star came after all analyses";

  for (auto& client : clients) client.join();
  for (size_t i = 0; i < sources->size(); ++i) {
    if ((*sources)[i].ID.text() != cached) {
      EXPECT_EQ(statuses[i], 200) << (*sources)[i].Name;
    }
  }
  EXPECT_EQ(analysis->most(), 2);
}

}  // namespace
}  // namespace kestrum::testing
