// The game, export and cleanup routes through the request gate, with the
// game input and the save dialog behind stand-ins.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "gate_call.h"
#include "json/json_writer.h"
#include "library/sources.h"
#include "report/editor_report.h"
#include "service/app.h"
#include "service/started_service.h"
#include "temp_folder.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::readFile;
using testing::writeFile;

constexpr std::string_view kMomentId = "m-1";

Moment playable() {
  Moment m;
  m.ID = std::string(kMomentId);
  m.Player = "alpha";
  m.SteamID = "76561198000000001";
  m.ObserverSlot = 4;
  m.Side = "CT";
  m.Round = 3;
  m.Tick = 9100;
  m.PreviewTick = 9000;
  return m;
}

// The game input's stand-in: records the lines, answers a window. With
// `hold` set it waits inside the call until released.
struct FakeGame {
  std::mutex mu;
  std::condition_variable changed;
  std::vector<std::vector<std::string>> calls;
  std::vector<WindowHandle> expected;
  bool hold = false;
  bool typing = false;

  ConsoleInput input() {
    return [this](const std::string& first, const std::string& second, const std::string& hlae,
                  WindowHandle window) -> Result<WindowHandle> {
      std::unique_lock lock(mu);
      calls.push_back({first, second, hlae});
      expected.push_back(window);
      typing = true;
      changed.notify_all();
      changed.wait(lock, [&] { return !hold; });
      typing = false;
      return WindowHandle{0x42};
    };
  }
};

class GameRoutesTest : public ::testing::Test {
 protected:
  TempFolder data;
  TempFolder demos;
  FakeGame game;
  int analyses = 0;
  std::unique_ptr<StartedService> service;
  std::string session;

  void SetUp() override {
    writeFile(demos / "match.dem", "recorded");
    auto started = StartedService::start(
        data.string(), false, [this](const Source& source) -> Result<Demo> {
          ++analyses;
          Demo demo;
          demo.ID = source.ID;
          demo.Name = source.Name;
          demo.Path = source.Path;
          demo.Map = "de_nuke";
          demo.Match = "Alpha vs Bravo";
          demo.TickRate = 64;
          demo.Moments = {playable()};
          demo.CacheVersion = kCacheVersion;
          return demo;
        });
    ASSERT_TRUE(started) << started.error().message();
    service = std::move(*started);
    app().game = std::make_unique<GameControl>(app().scriptPath, game.input());
    auto made = app().store->change("", [&](Session& s, sessionData&) { s.Folder = demos.string(); });
    ASSERT_TRUE(made) << made.error().message();
    session = made->ID;
  }

  App& app() { return service->app(); }

  std::string demoId(const std::string& name = "match.dem") {
    return testing::listedID(demos.path(), name);
  }

  // POSTs `body` to `path` through the gate: the status and the body.
  std::pair<int, std::string> post(const std::string& path, const std::string& body) {
    return testing::postToGate(app(), path, body);
  }

  std::pair<int, std::string> onDemo(const std::string& path, const std::string& id,
                                     std::string_view moment = "") {
    return post(path, R"({"session":")" + session + R"(","demo":")" + id + R"(","moment":")" +
                          std::string(moment) + R"("})");
  }
};

using Answer = std::pair<int, std::string>;

TEST_F(GameRoutesTest, OpenDemoSendsWithoutAnalysingAndPlayFollows) {
  EXPECT_EQ(onDemo("/api/open-demo", demoId()), (Answer{200, "{\"ok\":true}\n"}));
  EXPECT_EQ(analyses, 0);
  ASSERT_EQ(game.calls.size(), 1u);
  // The console takes forward slashes on every system.
  EXPECT_EQ(game.calls[0][0],
            "hideconsole; playdemo \"" + (demos / "match.dem").generic_string() + "\"");

  EXPECT_EQ(onDemo("/api/play", demoId(), kMomentId), (Answer{200, "{\"ok\":true}\n"}));
  ASSERT_EQ(game.calls.size(), 2u);
  EXPECT_EQ(game.calls[1][0], "demo_gototick 9000; demo_pause");
  EXPECT_EQ(game.expected[1], 0x42u);
  EXPECT_EQ(readFile(app().scriptPath).substr(0, 13), "'use strict';");
}

TEST_F(GameRoutesTest, PlayBeforeOpenOffersBothLines) {
  EXPECT_EQ(onDemo("/api/play", demoId(), kMomentId),
            (Answer{400,
                    "{\"command\":\"demo_gototick 9000; demo_pause\\nspec_mode 2; spec_player 4; "
                    "hideconsole; demo_resume\",\"error\":\"Сначала нажми «Открыть демку» в её "
                    "колонке и дождись загрузки в CS2.\"}\n"}));
  EXPECT_TRUE(game.calls.empty());
}

TEST_F(GameRoutesTest, ADemoNoLongerListedCannotBeOpened) {
  EXPECT_EQ(onDemo("/api/open-demo", "0123456789abcdef0123456789abcdef"),
            (Answer{400,
                    "{\"error\":\"Демка изменилась или больше не в этой папке. Обнови "
                    "список.\"}\n"}));
}

TEST_F(GameRoutesTest, APathTheConsoleWouldSplitIsRefusedWithoutCommand) {
  writeFile(demos / "a;quit.dem", "recorded");
  EXPECT_EQ(onDemo("/api/open-demo", demoId("a;quit.dem")),
            (Answer{400,
                    "{\"error\":\"Путь к демке содержит символы, которые консоль CS2 "
                    "воспринимает как команды.\"}\n"}));
  EXPECT_TRUE(game.calls.empty());
}

TEST_F(GameRoutesTest, ASecondGameCommandWhileOneIsTypingIsBusy) {
  game.hold = true;
  Answer first;
  std::thread opening([&] { first = onDemo("/api/open-demo", demoId()); });
  {
    std::unique_lock lock(game.mu);
    game.changed.wait(lock, [&] { return game.typing; });
  }
  EXPECT_EQ(onDemo("/api/open-demo", demoId()),
            (Answer{400, "{\"error\":\"Предыдущая команда ещё отправляется в CS2.\"}\n"}));
  {
    std::lock_guard lock(game.mu);
    game.hold = false;
  }
  game.changed.notify_all();
  opening.join();
  EXPECT_EQ(first, (Answer{200, "{\"ok\":true}\n"}));
}

class ExportRouteTest : public GameRoutesTest {
 protected:
  std::vector<std::string> asked;

  void star() {
    Favorite favorite;
    static_cast<Source&>(favorite.Demo) = {DemoID::unchecked(demoId()), "match.dem", ""};
    favorite.Demo.Map = "de_nuke";
    favorite.Demo.Match = "Alpha vs Bravo";
    favorite.Demo.TickRate = 64;
    favorite.Moment = playable();
    auto starred = app().store->change(session, [&](Session& s, sessionData&) {
      s.Favorites = withEntry(s.Favorites, std::string(kMomentId), favorite);
    });
    ASSERT_TRUE(starred) << starred.error().message();
  }

  void answerDialogWith(std::string path) {
    app().shell.chooseSaveFile = [this, path](const std::string& title, const std::string& name,
                                              const std::string&, const std::string&,
                                              Language) -> Result<std::string> {
      asked = {title, name};
      return path;
    };
  }

  Answer exportNow() { return post("/api/export", R"({"session":")" + session + R"("})"); }
};

TEST_F(ExportRouteTest, SavesThroughTheSaveDialogInWindowMode) {
  star();
  const fs::path target = data / "report.txt";
  answerDialogWith(target.string());
  const Answer saved = exportNow();
  EXPECT_EQ(saved.first, 200) << saved.second;
  std::string pathJSON;
  json::appendString(pathJSON, target.string());
  EXPECT_EQ(saved.second, "{\"path\":" + pathJSON + "}\n");
  EXPECT_EQ(asked, (std::vector<std::string>{"Экспорт для монтажёра", "CS2-moments-0001.txt"}));
  EXPECT_EQ(readFile(target), editorReport(*app().store->get(session)));

  answerDialogWith("");
  EXPECT_EQ(exportNow(), (Answer{200, "{\"path\":\"\"}\n"}));
}

TEST_F(ExportRouteTest, AnEnglishRequestGetsTheEnglishDialogAndReport) {
  star();
  const fs::path target = data / "report.txt";
  answerDialogWith(target.string());
  GateRequest request;
  request.method = "POST";
  request.path = "/api/export";
  request.host = app().host;
  request.key = app().key;
  request.language = Language::English;
  request.body = R"({"session":")" + session + R"("})";
  EXPECT_EQ(app().handle(request).status, 200);
  EXPECT_EQ(asked, (std::vector<std::string>{"Export for the editor", "CS2-moments-0001.txt"}));
  EXPECT_EQ(readFile(target), editorReport(*app().store->get(session), Language::English));
  EXPECT_TRUE(readFile(target).starts_with("\xEF\xBB\xBF" "CS2 Kestrum\r\nSession 0001 · moments: 1\r\n"));
}

TEST_F(ExportRouteTest, HandsTheTextToTheBrowser) {
  star();
  app().browserMode = true;
  answerDialogWith("never asked");
  const Answer handed = exportNow();
  EXPECT_EQ(handed.first, 200);
  EXPECT_TRUE(handed.second.starts_with("{\"filename\":\"CS2-moments-0001.txt\",\"text\":\"\xEF\xBB\xBF"
                                        "CS2 Kestrum\\r\\n"))
      << handed.second;
  EXPECT_TRUE(asked.empty());
}

TEST_F(ExportRouteTest, RefusesWhileADialogIsOpen) {
  star();
  answerDialogWith((data / "report.txt").string());
  std::lock_guard dialogOpen(app().picker);
  EXPECT_EQ(exportNow(), (Answer{400, "{\"error\":\"Диалог уже открыт.\"}\n"}));
  EXPECT_TRUE(asked.empty());
}

#ifndef _WIN32
// The CS2 demo folder comes from Steam's library list under the home folder.
class CleanupRoutesTest : public GameRoutesTest {
 protected:
  TempFolder home;
  fs::path csgo;
  std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";

  void SetUp() override {
    GameRoutesTest::SetUp();
    const fs::path library = home / "library";
    writeFile(home / ".local/share/Steam/steamapps/libraryfolders.vdf",
              "\"libraryfolders\" { \"0\" { \"path\" \"" + library.string() +
                  "\" \"apps\" { \"730\" \"1\" } } }");
    const fs::path game = library / "steamapps/common/Counter-Strike Global Offensive/game";
    writeFile(game / "bin/linuxsteamrt64/cs2", "");
    writeFile(game / "csgo/gameinfo.gi", "");
    csgo = game / "csgo";
    ::setenv("HOME", home.string().c_str(), 1);
  }
  void TearDown() override { ::setenv("HOME", savedHome.c_str(), 1); }
};

TEST_F(CleanupRoutesTest, PreviewThenConfirmWithoutAnySession) {
  writeFile(csgo / "b.dem", "one");
  writeFile(csgo / "A.DEM", "two");
  const Answer planned = post("/api/demo-cleanup-preview", "{}");
  ASSERT_EQ(planned.first, 200) << planned.second;
  const std::string head =
      "{\"files\":[\"A.DEM\",\"b.dem\"],\"folder\":\"" + csgo.string() + "\",\"token\":\"";
  ASSERT_TRUE(planned.second.starts_with(head)) << planned.second;
  const std::string token = planned.second.substr(head.size(), 26);

  EXPECT_EQ(post("/api/demo-cleanup", R"({"token":"wrong"})"),
            (Answer{400, "{\"error\":\"Открой окно очистки и подтверди список демок.\"}\n"}));
  EXPECT_EQ(post("/api/demo-cleanup", R"({"token":")" + token + R"("})"),
            (Answer{200, "{\"deleted\":2,\"failed\":[]}\n"}));
  EXPECT_FALSE(fs::exists(csgo / "b.dem"));
  EXPECT_TRUE(fs::exists(csgo / "gameinfo.gi"));
}

TEST_F(CleanupRoutesTest, AnEmptyFolderAndAMissingInstallation) {
  EXPECT_EQ(post("/api/demo-cleanup-preview", "{}"),
            (Answer{200, "{\"files\":[],\"folder\":\"" + csgo.string() + "\",\"token\":\"\"}\n"}));
  fs::remove(csgo / "gameinfo.gi");
  EXPECT_EQ(post("/api/demo-cleanup-preview", "{}"),
            (Answer{400, "{\"error\":\"Папка установленной CS2 недоступна.\"}\n"}));
}
#endif

}  // namespace
}  // namespace kestrum
