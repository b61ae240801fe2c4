#include "game/game_control.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "game/console_lines.h"
#include "game/preview_script.h"
#include "game/recording_script.h"
#include "json/json.h"
#include "temp_folder.h"

namespace kestrum {
namespace {

using testing::TempFolder;
using testing::readFile;

// Stands in for the game input: records every call and answers a window,
// or the failure it is told to give.
struct FakeGame {
  struct Call {
    std::string first, second, hlae;
    WindowHandle expected;
  };
  std::vector<Call> calls;
  WindowHandle window = 0x100;
  std::string failure;  // fail with this when not empty

  ConsoleInput input() {
    return [this](const std::string& first, const std::string& second, const std::string& hlae,
                  WindowHandle expected) -> Result<WindowHandle> {
      calls.push_back({first, second, hlae, expected});
      if (!failure.empty()) return fail(failure);
      return window;
    };
  }
};

Source demoA() { return {DemoID::unchecked("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"), "a.dem", R"(C:\Demos\a.dem)"}; }
Source demoB() { return {DemoID::unchecked("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"), "b.dem", R"(C:\Demos\b.dem)"}; }

Moment moment() {
  Moment m;
  m.SteamID = "76561198000000001";
  m.ObserverSlot = 3;
  m.PreviewTick = 5000;
  return m;
}

// The refusals as the Russian program words them.
constexpr std::string_view kOpenDemoFirst =
    "Сначала нажми «Открыть демку» в её колонке и дождись загрузки в CS2.";
constexpr std::string_view kPathUnsafe =
    "Путь содержит символы, которые консоль CS2 воспринимает как команды.";
constexpr std::string_view kNoPlayerToWatch = "Не удалось определить игрока для просмотра этого момента.";

const std::string kBothLines =
    "demo_gototick 5000; demo_pause\nspec_mode 2; spec_player 3; hideconsole; demo_resume";

std::string messageOf(const GameOutcome& outcome) {
  return outcome.status ? std::string() : outcome.status.error().message();
}

class GameControlTest : public ::testing::Test {
 protected:
  TempFolder data;
  std::string scriptPath = (data / "moment-preview.js").string();
  FakeGame game;
  GameControl control{scriptPath, game.input()};
};

TEST_F(GameControlTest, OpensThenPlaysInTheSameWindow) {
  const GameOutcome opened = control.openDemo(demoA());
  ASSERT_TRUE(opened.status);
  EXPECT_EQ(opened.command, std::nullopt);
  ASSERT_EQ(game.calls.size(), 1u);
  EXPECT_EQ(game.calls[0].first, R"(hideconsole; playdemo "C:/Demos/a.dem")");
  EXPECT_EQ(game.calls[0].second, "");
  EXPECT_EQ(game.calls[0].hlae, "");
  EXPECT_EQ(game.calls[0].expected, 0u);
  EXPECT_FALSE(std::filesystem::exists(scriptPath));  // no script for an open

  game.window = 0x200;  // the play must still name the window of the open
  ASSERT_TRUE(control.playMoment(demoA(), moment()).status);
  ASSERT_EQ(game.calls.size(), 2u);
  EXPECT_EQ(game.calls[1].first, "demo_gototick 5000; demo_pause");
  EXPECT_EQ(game.calls[1].second, "spec_mode 2; spec_player 3; hideconsole; demo_resume");
  EXPECT_EQ(game.calls[1].hlae, "mirv_script_load \"" + forwardSlashes(scriptPath) +
                                    "\"; kestrum_play 5000 76561198000000001 3 "
                                    "\"C:/Demos/a.dem\"");
  EXPECT_EQ(game.calls[1].expected, 0x100u);

  // The preview script is written byte for byte, owner-only, before typing,
  // its console lines in the language of the play.
  EXPECT_EQ(readFile(scriptPath), previewScript(Language::Russian));
#ifndef _WIN32
  EXPECT_EQ(std::filesystem::status(scriptPath).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
#endif
  ASSERT_TRUE(control.playMoment(demoA(), moment(), Language::English).status);
  EXPECT_EQ(readFile(scriptPath), previewScript(Language::English));
}

TEST_F(GameControlTest, PlayingNeedsTheDemoOpenedFirst) {
  GameOutcome played = control.playMoment(demoA(), moment());
  EXPECT_EQ(messageOf(played), kOpenDemoFirst);
  EXPECT_EQ(played.command, kBothLines);
  EXPECT_TRUE(game.calls.empty());

  ASSERT_TRUE(control.openDemo(demoB()).status);
  played = control.playMoment(demoA(), moment());
  EXPECT_EQ(messageOf(played), kOpenDemoFirst);
  EXPECT_EQ(played.command, kBothLines);
  EXPECT_EQ(game.calls.size(), 1u);
}

TEST_F(GameControlTest, AFailedSendKeepsTheLastGoodState) {
  ASSERT_TRUE(control.openDemo(demoA()).status);
  game.failure = "Окно CS2 изменилось. Снова открой демку из её колонки.";
  const GameOutcome reopened = control.openDemo(demoB());
  EXPECT_EQ(messageOf(reopened), game.failure);
  EXPECT_EQ(reopened.command, R"(hideconsole; playdemo "C:/Demos/b.dem")");

  // Demo A is still the loaded one, in the first window.
  game.failure.clear();
  const GameOutcome played = control.playMoment(demoA(), moment());
  ASSERT_TRUE(played.status) << messageOf(played);
  EXPECT_EQ(game.calls.back().expected, 0x100u);
  EXPECT_EQ(messageOf(control.playMoment(demoB(), moment())), kOpenDemoFirst);
}

TEST_F(GameControlTest, AFailureOfTheGameInputCarriesBothLines) {
  ASSERT_TRUE(control.openDemo(demoA()).status);
  game.failure = "Windows не перевела фокус в CS2. Команду можно скопировать.";
  const GameOutcome played = control.playMoment(demoA(), moment());
  EXPECT_EQ(messageOf(played), game.failure);
  EXPECT_EQ(played.command, kBothLines);
}

TEST_F(GameControlTest, AScriptThatCannotBeWrittenStopsThePlay) {
  GameControl blocked((data / "missing" / "moment-preview.js").string(), game.input());
  ASSERT_TRUE(blocked.openDemo(demoA()).status);
  const GameOutcome played = blocked.playMoment(demoA(), moment());
  EXPECT_TRUE(messageOf(played).starts_with("Не удалось сохранить сценарий предпросмотра: "))
      << messageOf(played);
  EXPECT_TRUE(played.status.error().isNotFound());
  EXPECT_EQ(played.command, kBothLines);
  EXPECT_EQ(game.calls.size(), 1u);
}

TEST_F(GameControlTest, RefusalsBeforeTheLockCarryNoCommand) {
  Moment noSlot = moment();
  noSlot.ObserverSlot = 0;
  Moment oddSteamId = moment();
  oddSteamId.SteamID = "7656119800000000x";
  Source semicolon = demoA();
  semicolon.Path = R"(C:\Demos\a;quit.dem)";
  Source quote = demoA();
  quote.Path = R"(C:\Demos\a".dem)";

  ASSERT_TRUE(control.openDemo(demoA()).status);
  const struct {
    const char* name;
    GameOutcome outcome;
    std::string_view message;
  } cases[] = {
      {"open with a semicolon", control.openDemo(semicolon),
       "Путь к демке содержит символы, которые консоль CS2 воспринимает как команды."},
      {"play with a semicolon", control.playMoment(semicolon, moment()), kPathUnsafe},
      {"play with a quote", control.playMoment(quote, moment()), kPathUnsafe},
      {"no observer slot", control.playMoment(demoA(), noSlot), kNoPlayerToWatch},
      {"Steam ID not digits", control.playMoment(demoA(), oddSteamId), kNoPlayerToWatch},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(messageOf(c.outcome), c.message) << c.name;
    EXPECT_EQ(c.outcome.command, std::nullopt) << c.name;
  }
  GameControl unsafeScript((data / "a;b" / "moment-preview.js").string(), game.input());
  EXPECT_EQ(messageOf(unsafeScript.playMoment(demoA(), moment())), kPathUnsafe);
  EXPECT_EQ(game.calls.size(), 1u);
}

TEST_F(GameControlTest, APlayerWithoutSteamIdIsSentAsZero) {
  ASSERT_TRUE(control.openDemo(demoA()).status);
  Moment bot = moment();
  bot.SteamID = "";
  ASSERT_TRUE(control.playMoment(demoA(), bot).status);
  EXPECT_NE(game.calls.back().hlae.find("kestrum_play 5000 0 3 "), std::string::npos);
}

// A second command while the first is still typing is refused at once.
TEST_F(GameControlTest, ASecondCommandWhileOneIsTypingIsRefused) {
  std::mutex mu;
  std::condition_variable changed;
  bool typing = false;
  bool release = false;
  GameControl slow(scriptPath, [&](const std::string&, const std::string&, const std::string&,
                                   WindowHandle) -> Result<WindowHandle> {
    std::unique_lock lock(mu);
    typing = true;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
    return WindowHandle{0x100};
  });

  GameOutcome first;
  std::thread sender([&] { first = slow.openDemo(demoA()); });
  {
    std::unique_lock lock(mu);
    changed.wait(lock, [&] { return typing; });
  }
  const GameOutcome second = slow.playMoment(demoA(), moment());
  EXPECT_EQ(messageOf(second), "Предыдущая команда ещё отправляется в CS2.");
  EXPECT_EQ(second.command, std::nullopt);
  {
    std::lock_guard lock(mu);
    release = true;
  }
  changed.notify_all();
  sender.join();
  EXPECT_TRUE(first.status);
  EXPECT_TRUE(slow.playMoment(demoA(), moment()).status);
}

// Each script is carried as its file with the shared camera check in place
// of the line that names it, and written with the console lines of one
// language, as a JSON object, in place of its lines mark.
TEST(InGameScripts, CarryTheirFilesWithTheCameraCheckAndTheLinesPutIn) {
  const auto folder = std::filesystem::path(KESTRUM_SOURCE_DIR) / "src/game";
  const std::string camera = readFile(folder / "camera-check.js");
  ASSERT_FALSE(camera.empty());
  // Every line a script asks for by name.
  std::set<std::string> asked;
  const std::regex say(R"(say\('([A-Za-z]+)')");
  for (const std::string name : {"camera-check.js", "moment-preview.js", "clip-recording.js"}) {
    const std::string file = readFile(folder / name);
    for (auto it = std::sregex_iterator(file.begin(), file.end(), say); it != std::sregex_iterator(); ++it) {
      asked.insert((*it)[1]);
    }
  }
  ASSERT_FALSE(asked.empty());
  const struct {
    Language language;
    std::string_view pov;
  } languages[] = {{Language::Russian, "POV %s · тик %s"}, {Language::English, "POV %s · tick %s"}};
  for (const auto& [language, pov] : languages) {
    const std::pair<std::string_view, std::string> scripts[] = {
        {"moment-preview.js", previewScript(language)},
        {"clip-recording.js", recordingScript(language)}};
    for (const auto& [name, carried] : scripts) {
      SCOPED_TRACE(std::string(name) + " in " + std::string(languageTag(language)));
      std::string file = readFile(folder / name);
      const std::string line = "  // kestrum-include camera-check.js\n";
      const size_t at = file.find(line);
      ASSERT_NE(at, std::string::npos);
      file.replace(at, line.size(), camera);

      const std::string head = "  const LINES = ";
      const size_t start = carried.find(head);
      ASSERT_NE(start, std::string::npos);
      const size_t end = carried.find(";\n", start);
      std::map<std::string, std::string> lines;
      ASSERT_TRUE(json::decode(carried.substr(start + head.size(), end - start - head.size()), lines));
      // Each line asked for is there, and none is there that no script asks for.
      std::set<std::string> given;
      for (const auto& [name, line] : lines) {
        if (!line.empty()) given.insert(name);
      }
      EXPECT_EQ(given, asked);
      EXPECT_EQ(lines["pov"], pov);
      EXPECT_EQ(carried.substr(0, start) + "  // kestrum-lines" + carried.substr(end + 1), file);
    }
  }
  EXPECT_EQ(kPreviewScriptName, "moment-preview.js");
  EXPECT_EQ(kRecordingScriptName, "clip-recording.js");
}

}  // namespace
}  // namespace kestrum
