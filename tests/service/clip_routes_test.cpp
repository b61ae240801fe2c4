// The clip recording routes through the request gate: the game's HLAE input
// and window behind stand-ins, HLAE's take folders made by the test, and
// the recorder's timing shortened.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "gate_call.h"
#include "library/sources.h"
#include "service/app.h"
#include "service/started_service.h"
#include "temp_folder.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempFolder;
using testing::readFile;
using testing::writeFile;
using Answer = std::pair<int, std::string>;

Moment momentOf(std::string id, int64_t round, int64_t firstKill) {
  Moment m;
  m.ID = std::move(id);
  m.Player = "alpha";
  m.SteamID = "76561198000000001";
  m.ObserverSlot = 4;
  m.Side = "CT";
  m.Round = round;
  m.Tick = firstKill;
  m.PreviewTick = firstKill - 320;
  m.Kills = {{.Tick = firstKill, .Victim = "v1", .Weapon = "AK-47"},
             {.Tick = firstKill + 128, .Victim = "v2", .Weapon = "AK-47"}};
  return m;
}

class ClipRoutesTest : public ::testing::Test {
 protected:
  TempFolder data;
  TempFolder demos;
  TempFolder clips;
  std::unique_ptr<StartedService> service;
  std::string session;
  std::mutex mu;
  std::vector<std::string> typed;
  bool hlae = true;
  WindowHandle window = 0x42;
  std::string hook;                  // where the game loaded HLAE's hook module from
  std::function<void()> whileTyped;  // what HLAE does as the line is typed
  std::vector<std::string> opened;   // folders shown in the file manager

  void SetUp() override {
    writeFile(demos / "match.dem", "recorded");
    writeFile(demos / "final.dem", "recorded");
    auto started = StartedService::start(data.string(), false, [](const Source&) -> Result<Demo> {
      return fail("not analysed here");
    });
    ASSERT_TRUE(started) << started.error().message();
    service = std::move(*started);
    app().game = std::make_unique<GameControl>(
        app().scriptPath,
        [](const std::string&, const std::string&, const std::string&, WindowHandle) -> Result<WindowHandle> {
          return WindowHandle{0x42};
        },
        [this](const std::string& line) -> Result<WindowHandle> {
          std::lock_guard lock(mu);
          if (!hlae) return fail(Message::RecordingNeedsHlae);
          typed.push_back(line);
          if (whileTyped) whileTyped();
          return WindowHandle{0x42};
        },
        [this] {
          std::lock_guard lock(mu);
          return window;
        });
    app().clips = std::make_unique<ClipRecorder>(
        fs::absolute(data.path()).string(),
        ClipTiming{.quiet = 200ms, .perClip = 1500ms, .perDemo = 1500ms, .noVideo = 600ms, .overrun = 5s},
        20ms,
        ClipTools{.hookModule = [this] {
                    std::lock_guard lock(mu);
                    return hook;
                  },
                  // No FFmpeg here: a video's clip file fails and its take stays.
                  .ffmpeg = (demos / "no-ffmpeg").string(),
                  .openFolder = [this](const std::string& folder) -> Status {
                    std::lock_guard lock(mu);
                    opened.push_back(folder);
                    return {};
                  }});
    auto made = app().store->change("", [&](Session& s, sessionData&) {
      s.Folder = demos.string();
      for (auto [name, moment] : {std::pair{"match.dem", momentOf("m-3", 3, 6400)},
                                  std::pair{"match.dem", momentOf("m-7", 7, 19200)},
                                  std::pair{"final.dem", momentOf("f-2", 2, 3200)}}) {
        Favorite favorite;
        static_cast<Source&>(favorite.Demo) = {DemoID::unchecked(idOf(name)), name, ""};
        favorite.Demo.Map = "de_nuke";
        favorite.Demo.Match = "Alpha vs Bravo";
        favorite.Demo.TickRate = 64;
        favorite.Moment = moment;
        s.Favorites = withEntry(s.Favorites, moment.ID, favorite);
      }
    });
    ASSERT_TRUE(made) << made.error().message();
    session = made->ID;
  }

  App& app() { return service->app(); }

  std::string idOf(const std::string& name) { return testing::listedID(demos.path(), name); }

  Answer post(const std::string& path, const std::string& body) {
    return testing::postToGate(app(), path, body);
  }

  // As post, with the page's language in X-Kestrum-Language.
  Answer postIn(Language language, const std::string& path, const std::string& body) {
    GateRequest request;
    request.method = "POST";
    request.path = path;
    request.host = app().host;
    request.key = app().key;
    request.language = language;
    request.body = body;
    const GateAnswer answer = app().handle(request);
    return {answer.status, answer.body};
  }

  std::string folderJSON(const fs::path& folder) {
    std::string text;
    json::appendString(text, folder.string());
    return text;
  }

  Answer start(const std::string& extra = "") {
    return post("/api/clips-start", R"({"session":")" + session + R"(","folder":)" +
                                        folderJSON(clips.path()) + extra + "}");
  }

  Answer progress() { return post("/api/clips-progress", "{}"); }

  // What HLAE makes when the clip's recording starts: the sound, and the
  // stream's file unless `bytes` is empty.
  void record(const std::string& clip, std::string_view bytes = "frames",
              std::string_view file = "video.mp4") {
    const fs::path take = clips / clip / "take0000";
    writeFile(take / "audio.wav", "RIFF");
    if (!bytes.empty()) writeFile(take / "kestrum" / file, bytes);
  }

  // Waits until the progress answer contains `text`.
  std::string waitFor(const std::string& text) {
    std::string last;
    for (int i = 0; i < 300; ++i) {
      last = progress().second;
      if (last.find(text) != std::string::npos) return last;
      std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "no " << text << " in " << last;
    return last;
  }
};

constexpr std::string_view kFirst = "01 final R2 alpha 2K";
constexpr std::string_view kSecond = "02 match R3 alpha 2K";
constexpr std::string_view kThird = "03 match R7 alpha 2K";

TEST_F(ClipRoutesTest, RecordsInTheReportsOrderAndFollowsTheFolder) {
  const Answer started = start(R"(,"fps":120,"format":"tga","before":2,"after":1.5)");
  ASSERT_EQ(started.first, 200) << started.second;
  EXPECT_NE(started.second.find(R"("current":{"number":1,"demo":"final.dem","round":2,"player":"alpha"})"),
            std::string::npos) << started.second;
  EXPECT_NE(started.second.find(R"("running":true)"), std::string::npos);
  {
    std::lock_guard lock(mu);
    ASSERT_EQ(typed.size(), 1u);
    const std::string folder = fs::absolute(data.path()).generic_string();
    EXPECT_EQ(typed[0], "mirv_script_load \"" + folder + "/clip-reel.js\"; mirv_script_load \"" +
                            folder + "/clip-recording.js\"; kestrum_record");
  }
  const std::string reel = readFile(data / "clip-reel.js");
  // final.dem: kills at 3200 and 3328; 2 s before, 1.5 s after at 64 ticks a second.
  EXPECT_NE(reel.find(R"("start":3072,"end":3424,"steamId":"76561198000000001","slot":4)"),
            std::string::npos) << reel;
  EXPECT_NE(reel.find(R"("format":"tga","fps":120)"), std::string::npos);
  EXPECT_NE(reel.find("/" + std::string(kThird) + "\"}]};"), std::string::npos);
  EXPECT_EQ(readFile(data / "clip-recording.js").substr(0, 13), "'use strict';");

  // A play while recording is refused.
  const Answer play = post("/api/open-demo", R"({"session":")" + session + R"(","demo":")" +
                                                 idOf("match.dem") + R"("})");
  EXPECT_EQ(play, (Answer{400, "{\"error\":\"Идёт запись клипов. Дождись её конца или нажми «Стоп».\"}\n"}));

  record(std::string(kFirst), "frames", "00000.tga");
  waitFor(R"("recorded":1)");
  // The text goes beside the clip; the frames stay in their take.
  const std::string text = waitFor(R"("files":[{"number":1,)");
  EXPECT_NE(text.find(R"("file":)" + folderJSON(clips / kFirst / "take0000") + "}"), std::string::npos) << text;
  EXPECT_NE(readFile(clips / (std::string(kFirst) + ".txt")).find("Раунд 2 · alpha (CT) · 2K"),
            std::string::npos);
  // The second clip is left out by the script: the third's take shows it.
  record(std::string(kThird), "frames", "00000.tga");
  const std::string done = waitFor(R"("running":false)");
  EXPECT_NE(done.find(R"("recorded":2)"), std::string::npos) << done;
  EXPECT_NE(done.find(R"("failed":[{"number":2,"demo":"match.dem","round":3,"player":"alpha","reason":"камеру не удалось проверить"}])"),
            std::string::npos) << done;
  EXPECT_EQ(app().store->list().ClipFolder, clips.string());
  EXPECT_NE(done.find("\"folder\":" + folderJSON(clips.path())), std::string::npos);

  // Over: the game takes commands again.
  EXPECT_EQ(post("/api/open-demo", R"({"session":")" + session + R"(","demo":")" +
                                       idOf("match.dem") + R"("})").second.find("Идёт запись"),
            std::string::npos);
}

TEST_F(ClipRoutesTest, WithoutHlaeOffersTheReport) {
  hlae = false;
  const Answer refused = start();
  EXPECT_EQ(refused.first, 400);
  EXPECT_NE(refused.second.find(R"("report":true)"), std::string::npos) << refused.second;
  EXPECT_NE(refused.second.find("Для записи клипов нужна HLAE"), std::string::npos);
  EXPECT_NE(progress().second.find(R"("running":false)"), std::string::npos);
}

TEST_F(ClipRoutesTest, RefusesFoldersTheConsoleWouldSplitAndBadOptions) {
  fs::create_directories(clips / "a;quit");
  const std::string unsafe = "Путь к папке для клипов содержит символы, которые консоль CS2 воспринимает как команды.";
  const std::string missing = "Укажи существующую папку для клипов.";
  const std::string bad = "Частота кадров — 30, 60 или 120, формат — видео или кадры TGA, секунды — от 0 до 60.";
  const std::pair<std::string, std::string> cases[] = {
      {folderJSON(clips / "a;quit"), unsafe},
      {folderJSON(clips.path() / "x\"y"), unsafe},
      {folderJSON(clips.path() / "new\nline"), unsafe},
      // The system would stop at the NUL and find the folder.
      {folderJSON(clips.path().string() + std::string("\0/../missing", 12)), unsafe},
      {folderJSON(clips / "not-there"), missing},
      {R"("relative")", missing},
      {R"("")", missing},
      {folderJSON(clips.path()) + R"(,"fps":25)", bad},
      {folderJSON(clips.path()) + R"(,"format":"gif")", bad},
      {folderJSON(clips.path()) + R"(,"after":-1)", bad},
      {folderJSON(clips.path()) + R"(,"before":61)", bad},
  };
  std::vector<std::pair<std::string, std::string>> rows(std::begin(cases), std::end(cases));
  // "link/../elsewhere" exists for the system (beside the link's target)
  // but names the missing "elsewhere" once cleaned, which is what would be
  // used.
  fs::create_directories(clips / "real" / "sub");
  fs::create_directories(clips / "real" / "elsewhere");
  std::error_code linked;
  fs::create_directory_symlink(clips / "real" / "sub", clips / "link", linked);
  if (!linked) rows.emplace_back(folderJSON(clips.path().string() + "/link/../elsewhere"), missing);
  for (const auto& [folder, message] : rows) {
    const Answer answer = post("/api/clips-start", R"({"session":")" + session + R"(","folder":)" + folder + "}");
    EXPECT_EQ(answer, (Answer{400, "{\"error\":\"" + message + "\"}\n"})) << folder;
  }
  // Windows takes 259 units of path: the take's video below the clip
  // folder must fit.
  const fs::path deep = clips / std::string(200, 'd');
  fs::create_directories(deep);
  const Answer tooLong = post("/api/clips-start", R"({"session":")" + session + R"(","folder":)" + folderJSON(deep) + "}");
  EXPECT_EQ(tooLong.first, 400);
  EXPECT_NE(tooLong.second.find("длиннее 259 знаков"), std::string::npos) << tooLong.second;
  EXPECT_NE(tooLong.second.find("take0000"), std::string::npos) << tooLong.second;
  std::lock_guard lock(mu);
  EXPECT_TRUE(typed.empty());
}

// HLAE creates "<clip>\take0000\kestrum" with CreateDirectoryW, which makes
// no folder of more than 247 units; its video inside may still be shorter
// than 259. Every clip name of this session has 20 characters.
TEST_F(ClipRoutesTest, RefusesAStreamFolderWindowsWouldNotCreate) {
  const std::string tooLong = "длиннее 247 знаков";
  for (const size_t streamFolder : {size_t{247}, size_t{248}, size_t{249}}) {
    const size_t clipFolder = streamFolder - std::string_view("\\take0000\\kestrum").size();
    const size_t above = clipFolder - 1 - std::string(kFirst).size();
    const size_t base = clips.string().size() + 1;
    ASSERT_GT(above, base);
    const fs::path folder = clips / std::string(above - base, 'd');
    fs::create_directories(folder);
    const Answer answer = post("/api/clips-start", R"({"session":")" + session + R"(","folder":)" + folderJSON(folder) + "}");
    if (streamFolder <= 247) {
      EXPECT_EQ(answer.second.find(tooLong), std::string::npos) << streamFolder << answer.second;
      continue;
    }
    EXPECT_EQ(answer.first, 400) << streamFolder;
    EXPECT_NE(answer.second.find(tooLong), std::string::npos) << streamFolder << answer.second;
    EXPECT_NE(answer.second.find("take0000"), std::string::npos) << answer.second;
  }
}

TEST_F(ClipRoutesTest, StopEndsAfterTheClipBeingRecorded) {
  ASSERT_EQ(start().first, 200);
  record(std::string(kFirst));
  waitFor(R"("capturing":true)");
  const Answer stopped = post("/api/clips-stop", "{}");
  EXPECT_NE(stopped.second.find(R"("stopping":true)"), std::string::npos) << stopped.second;
  EXPECT_TRUE(fs::exists(data / "clips-stop"));
  const std::string done = waitFor(R"("running":false)");
  EXPECT_NE(done.find(R"("recorded":1)"), std::string::npos) << done;
  EXPECT_NE(done.find(R"({"number":2,"demo":"match.dem","round":3,"player":"alpha","reason":"запись остановлена"},{"number":3,"demo":"match.dem","round":7,"player":"alpha","reason":"запись остановлена"})"),
            std::string::npos) << done;
  // The script may still be on its way to the next clip: the stop file
  // stays until the next recording starts.
  EXPECT_TRUE(fs::exists(data / "clips-stop"));
  ASSERT_EQ(start().first, 200);
  EXPECT_FALSE(fs::exists(data / "clips-stop"));
}

TEST_F(ClipRoutesTest, ATakeWithOnlyTheSoundFailsWithTheReason) {
  ASSERT_EQ(start().first, 200);
  record(std::string(kFirst), "");
  const std::string done = waitFor(R"({"number":1,"demo":"final.dem","round":2,"player":"alpha","reason":)");
  EXPECT_NE(done.find(R"("reason":"HLAE не записала видео: нет FFmpeg, или запись перехватывает оверлей."})"),
            std::string::npos) << done;
  EXPECT_TRUE(fs::exists(clips / kFirst / "take0000" / "audio.wav"));
}

TEST_F(ClipRoutesTest, ATakeMadeWhileTheLineIsTypedCounts) {
  whileTyped = [this] { record(std::string(kFirst), "", "00000.tga"); };
  ASSERT_EQ(start(R"(,"format":"tga")").first, 200);
  whileTyped = nullptr;
  record(std::string(kFirst), "frames", "00000.tga");
  const std::string done = waitFor(R"("recorded":1)");
  EXPECT_NE(done.find(R"("capturing":false)"), std::string::npos) << done;
}

TEST_F(ClipRoutesTest, AVideoWithoutTheFfmpegHlaeUsesIsRefusedBeforeTyping) {
  const fs::path hlaeFolder = data / "HLAE";
  fs::create_directories(hlaeFolder / "x64");
  {
    std::lock_guard lock(mu);
    hook = (hlaeFolder / "x64" / "AfxHookSource2.dll").string();
  }
  const Answer refused = start();
  EXPECT_EQ(refused.first, 400);
  EXPECT_NE(refused.second.find("Для «Видео» HLAE нужен FFmpeg"), std::string::npos) << refused.second;
  // The path named is HLAE's own: the folder above its x64 folder.
  std::string expected;
  json::appendString(expected, (hlaeFolder / "ffmpeg" / "bin" / "ffmpeg.exe").string());
  EXPECT_NE(refused.second.find(expected.substr(1, expected.size() - 2)), std::string::npos) << refused.second;
  EXPECT_EQ(start(R"(,"format":"tga")").first, 200) << "frames need no FFmpeg";
  std::lock_guard lock(mu);
  EXPECT_EQ(typed.size(), 1u);
}

TEST_F(ClipRoutesTest, TheFolderOpensAndAReelNeedsClipFiles) {
  EXPECT_EQ(post("/api/clips-open-folder", "{}"), (Answer{400, "{\"error\":\"Сначала запиши клипы.\"}\n"}));
  ASSERT_EQ(start(R"(,"format":"tga")").first, 200);
  EXPECT_EQ(post("/api/clips-open-folder", "{}").first, 200);
  {
    std::lock_guard lock(mu);
    EXPECT_EQ(opened, std::vector<std::string>{clips.string()});
  }
  record(std::string(kFirst), "frames", "00000.tga");
  waitFor(R"("recorded":1)");
  // Frames make no clip file to join.
  const Answer reel = post("/api/clips-reel", R"({"session":")" + session + R"("})");
  EXPECT_EQ(reel.first, 400);
}

TEST_F(ClipRoutesTest, AnotherGameWindowFailsTheRest) {
  ASSERT_EQ(start().first, 200);
  {
    std::lock_guard lock(mu);
    window = 0x99;
  }
  const std::string done = waitFor(R"("running":false)");
  EXPECT_NE(done.find(R"("recorded":0)"), std::string::npos) << done;
  size_t count = 0;
  for (size_t at = done.find("окно игры сменилось"); at != std::string::npos;
       at = done.find("окно игры сменилось", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 3u) << done;
}

TEST_F(ClipRoutesTest, ADemoThatNeverRecordsIsNamedAsNotOpened) {
  ASSERT_EQ(start().first, 200);
  // final.dem's clip never appears; match.dem's two do.
  record(std::string(kSecond));
  waitFor(R"("capturing":true,"current":{"number":2)");
  record(std::string(kThird), "other");
  const std::string done = waitFor(R"("running":false)");
  EXPECT_NE(done.find(R"("recorded":2)"), std::string::npos) << done;
  EXPECT_NE(done.find(R"({"number":1,"demo":"final.dem","round":2,"player":"alpha","reason":"демку не удалось открыть"})"),
            std::string::npos) << done;
}

TEST_F(ClipRoutesTest, SpeaksTheLanguageOfEachRequest) {
  const std::string body = R"({"session":")" + session + R"(","format":"tga","folder":)" +
                           folderJSON(clips.path());
  // Refusals in the language of the request.
  const struct {
    Language language;
    std::string_view badOptions, noRecording;
  } refusals[] = {
      {Language::Russian,
       "Частота кадров — 30, 60 или 120, формат — видео или кадры TGA, секунды — от 0 до 60.",
       "Сначала запиши клипы."},
      {Language::English, "Frame rate: 30, 60 or 120; format: video or TGA frames; seconds: 0 to 60.",
       "Record some clips first."},
  };
  for (const auto& row : refusals) {
    EXPECT_EQ(postIn(row.language, "/api/clips-start", body + R"(,"fps":25})").second,
              "{\"error\":\"" + std::string(row.badOptions) + "\"}\n");
    EXPECT_EQ(postIn(row.language, "/api/clips-open-folder", "{}").second,
              "{\"error\":\"" + std::string(row.noRecording) + "\"}\n");
  }

  // A recording started in English: the script's console lines and the
  // clips' text files are English.
  ASSERT_EQ(postIn(Language::English, "/api/clips-start", body + "}").first, 200);
  EXPECT_NE(readFile(data / "clip-recording.js").find(R"("clipOf":"Clip %s of %s")"), std::string::npos);
  record(std::string(kFirst), "frames", "00000.tga");
  waitFor(R"("recorded":1)");
  record(std::string(kThird), "frames", "00000.tga");
  waitFor(R"("running":false)");
  EXPECT_NE(readFile(clips / (std::string(kFirst) + ".txt")).find("Round 2 · alpha (CT) · 2K"),
            std::string::npos);

  // A reason is kept in every language and read in the reader's.
  const std::string failed = R"("failed":[{"number":2,"demo":"match.dem","round":3,"player":"alpha","reason":)";
  EXPECT_NE(postIn(Language::English, "/api/clips-progress", "{}").second.find(
                failed + R"("couldn't verify the camera"}])"),
            std::string::npos);
  EXPECT_NE(progress().second.find(failed + R"("камеру не удалось проверить"}])"), std::string::npos);
}

}  // namespace
}  // namespace kestrum
