// Following HLAE's takes in the output folder, on a clock the test moves:
// a table of what a real HLAE leaves in a take, and the deadlines around
// it.
#include "clips/clip_watch.h"

#include <gtest/gtest.h>

#include <functional>

#include "temp_folder.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempFolder;
using testing::writeFile;

const ClipTiming kTiming{.quiet = 3s, .perClip = 30s, .perDemo = 90s, .noVideo = 15s, .overrun = 60s};

PlannedClip clipOf(const TempFolder& out, int64_t number, const std::string& demo) {
  PlannedClip clip;
  clip.number = number;
  clip.name = "0" + std::to_string(number) + " clip";
  clip.folder = (out / clip.name).string();
  clip.seconds = 10;
  clip.clip = RecordingClip{demo, 100, 740, "76561198000000001", 2, clip.folder};
  return clip;
}

// What HLAE writes into a clip's take, step by step.
struct Take {
  fs::path path;
  void sound() const { writeFile(path / "audio.wav", "RIFF"); }
  void streamFolder() const { fs::create_directories(path / "kestrum"); }
  void video(std::string_view bytes) const { writeFile(path / "kestrum" / "video.mp4", bytes); }
  void frame(int n) const { writeFile(path / "kestrum" / ("0000" + std::to_string(n) + ".tga"), "TGA"); }
};

TEST(ClipWatch, TakeTable) {
  struct Row {
    const char* name;
    // Called at each second of the take with the take and the second.
    std::function<void(const Take&, int)> hlae;
    ClipState state;
    std::string reason;
    int seconds;  // when the clip is decided, counted from the take's appearance
  };
  const std::string noVideo = "HLAE не записала видео: нет FFmpeg, или запись перехватывает оверлей.";
  const Row rows[] = {
      {"audio only", [](const Take& t, int s) { if (s == 0) t.sound(); }, ClipState::failed, noVideo, 15},
      {"empty stream folder",
       [](const Take& t, int s) { if (s == 0) { t.sound(); t.streamFolder(); } }, ClipState::failed, noVideo, 15},
      {"an empty video file",
       [](const Take& t, int s) { if (s == 0) { t.sound(); t.video(""); } }, ClipState::failed, noVideo, 15},
      {"video that arrives late",
       [](const Take& t, int s) { if (s == 0) t.sound(); if (s >= 12 && s <= 20) t.video(std::string(s, 'v')); },
       ClipState::done, "", 23},
      {"frames",
       [](const Take& t, int s) { if (s < 5) t.frame(s); }, ClipState::done, "", 7},
      {"video that never stops growing",
       [](const Take& t, int s) { t.video(std::string(s + 1, 'v')); }, ClipState::failed,
       "запись клипа не закончилась вовремя", 71},
  };
  for (const Row& row : rows) {
    TempFolder out;
    std::vector<PlannedClip> plan{clipOf(out, 1, "a.dem")};
    const Take take{out / plan[0].name / "take0000"};
    const WatchClock::time_point start{};
    ClipWatch watch(plan, kTiming, start);
    fs::create_directories(take.path);
    int decided = -1;
    for (int s = 0; s <= 120 && decided < 0; ++s) {
      row.hlae(take, s);
      watch.step(start + std::chrono::seconds(s), true);
      if (watch.finished()) decided = s;
    }
    EXPECT_EQ(decided, row.seconds) << row.name;
    EXPECT_EQ(watch.statuses()[0].state, row.state) << row.name;
    EXPECT_EQ(watch.statuses()[0].reason.in(Language::Russian), row.reason) << row.name;
    EXPECT_EQ(watch.statuses()[0].take, take.path.string()) << row.name;
  }
}

TEST(ClipWatch, TakesAlreadyThereDoNotCountButOnesMadeAtOnceDo) {
  TempFolder out;
  std::vector<PlannedClip> plan{clipOf(out, 1, "a.dem")};
  const Take old{out / plan[0].name / "take0000"};
  old.video("recorded before");
  const WatchClock::time_point start{};
  ClipWatch watch(plan, kTiming, start);
  // HLAE numbers the new take after the old one and may make it at once.
  const Take fresh{out / plan[0].name / "take0001"};
  fresh.video("new");
  watch.step(start, true);
  EXPECT_TRUE(watch.capturing());
  watch.step(start + 4s, true);
  ASSERT_TRUE(watch.finished());
  EXPECT_EQ(watch.statuses()[0].take, fresh.path.string());
}

TEST(ClipWatch, StopWaitsOutTheScriptsDeadlines) {
  TempFolder out;
  // The second clip's demo must be opened: the script may load it for 60 s
  // and check the camera for 10 s before it would look at the stop file.
  std::vector<PlannedClip> plan{clipOf(out, 1, "a.dem"), clipOf(out, 2, "b.dem"), clipOf(out, 3, "b.dem")};
  const WatchClock::time_point start{};
  ClipWatch watch(plan, kTiming, start);
  Take{out / plan[0].name / "take0000"}.video("first");
  watch.step(start, true);
  watch.step(start + 3s, true);
  ASSERT_EQ(watch.current(), 1u);
  watch.requestStop(start + 4s);
  watch.step(start + 10s, true);
  watch.step(start + 80s, true);
  EXPECT_FALSE(watch.finished()) << "the game is given back while the script may still load";
  watch.step(start + 94s, true);
  ASSERT_TRUE(watch.finished());
  EXPECT_EQ(watch.recorded(), 1);
  EXPECT_EQ(watch.statuses()[1].reason.in(Language::Russian), "запись остановлена");
  EXPECT_EQ(watch.statuses()[2].reason.in(Language::Russian), "запись остановлена");
}

TEST(ClipWatch, AFirstDemoThatNeverRecordsIsOnlyNotOpenedWhenTheScriptHadToOpenIt) {
  struct Row {
    const char* name;
    std::string lastOpened;
    std::string_view reason;
  };
  const Row rows[] = {
      {"unknown", "", "демку не удалось открыть"},
      {"another demo", "D:/Demos/b.dem", "демку не удалось открыть"},
      // Windows names one file in any letter case and with either slash.
      {"the same demo, opened by the program", "d:/demos/A.DEM", "камеру не удалось проверить"},
  };
  for (const Row& row : rows) {
    TempFolder out;
    std::vector<PlannedClip> plan{clipOf(out, 1, "D:\\Demos\\a.dem")};
    const WatchClock::time_point start{};
    ClipWatch watch(plan, kTiming, start);
    watch.assumeOpen(row.lastOpened);
    watch.step(start + 91s, true);
    ASSERT_TRUE(watch.finished()) << row.name;
    EXPECT_EQ(watch.statuses()[0].reason.in(Language::Russian), row.reason) << row.name;
  }
}

TEST(ClipWatch, TheWindowGoingAwayFailsTheRestAtOnce) {
  TempFolder out;
  std::vector<PlannedClip> plan{clipOf(out, 1, "a.dem"), clipOf(out, 2, "a.dem")};
  const WatchClock::time_point start{};
  ClipWatch watch(plan, kTiming, start);
  Take{out / plan[0].name / "take0000"}.sound();
  watch.step(start + 1s, true);
  watch.step(start + 2s, false);
  ASSERT_TRUE(watch.finished());
  EXPECT_EQ(watch.statuses()[0].reason.in(Language::Russian), "окно игры сменилось");
  EXPECT_EQ(watch.statuses()[1].reason.in(Language::Russian), "окно игры сменилось");
}

}  // namespace
}  // namespace kestrum
