// The console sequence on a scripted desktop: what is typed, in which order,
// after which pauses, and every way it stops.
#include "game/console_input.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrum {
namespace {

using std::chrono::milliseconds;

// Records every call as one line of text; the clock moves only when slept.
class ScriptedDesktop final : public GameDesktop {
 public:
  WindowHandle window = 7;
  bool hlae = false;
  bool minimised = false;
  int focusAfterPolls = 0;  // -1: never
  std::size_t refuseFrom = SIZE_MAX;  // insert takes fewer records from this call on
  std::function<void()> duringPause;  // run while the clock sleeps
  bool focused = false;
  std::vector<std::string> calls;
  milliseconds elapsed{0};

  WindowHandle findGameWindow() override { return window; }
  bool hasHLAE(WindowHandle) override { return hlae; }
  bool isMinimised(WindowHandle) override { return minimised; }
  void restore(WindowHandle) override { calls.push_back("restore"); }
  void askForeground(WindowHandle) override { calls.push_back("foreground"); }
  bool isForeground(WindowHandle w) override {
    if (!given && focusAfterPolls >= 0 && polls++ >= focusAfterPolls) focused = given = true;
    return focused && w == window;
  }
  std::size_t insert(std::span<const keyboardInput> records) override {
    std::string text;
    for (const auto& r : records) {
      if (r.Flags & kKeyUp) continue;
      if (r.Flags & kKeyScanCode) text += "[console]";
      else if (r.Key == kVirtualKeyReturn) text += "[enter]";
      else text += std::to_string(r.Scan) + " ";
    }
    calls.push_back("keys " + text);
    return ++inserts > refuseFrom ? records.size() - 1 : records.size();
  }
  std::chrono::steady_clock::time_point now() override {
    return std::chrono::steady_clock::time_point(elapsed);
  }
  void sleep(milliseconds pause) override {
    elapsed += pause;
    if (pause != milliseconds(40)) calls.push_back("sleep " + std::to_string(pause.count()));
    if (duringPause) duringPause();
  }

 private:
  int polls = 0;
  bool given = false;
  std::size_t inserts = 0;
};

TEST(ConsoleCommands, TypesTheConsoleKeyThenTheLinesWithTheirPauses) {
  ScriptedDesktop desktop;
  desktop.minimised = true;
  desktop.focusAfterPolls = 3;
  auto window = consoleCommandsOn(desktop, "ab", "Ё", "hlae", 0);
  ASSERT_TRUE(window) << window.error().message();
  EXPECT_EQ(*window, 7u);
  const std::vector<std::string> expected = {
      "restore",   "foreground", "keys [console]", "sleep 160", "keys 97 98 [enter]",
      "sleep 850", "keys 1025 [enter]"};
  EXPECT_EQ(desktop.calls, expected);
  EXPECT_EQ(desktop.elapsed, milliseconds(3 * 40 + 160 + 850));
}

TEST(ConsoleCommands, OneLineOrTheHlaeLineAlone) {
  struct Case {
    const char* name;
    bool hlae;
    std::string second, hlaeLine;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"empty second line: no pause", false, "", "h", {"foreground", "keys [console]", "sleep 160", "keys 102 [enter]"}},
      {"HLAE loaded: its line only", true, "s", "h", {"foreground", "keys [console]", "sleep 160", "keys 104 [enter]"}},
      {"HLAE loaded, no HLAE line", true, "s", "",
       {"foreground", "keys [console]", "sleep 160", "keys 102 [enter]", "sleep 850", "keys 115 [enter]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDesktop desktop;
    desktop.hlae = c.hlae;
    ASSERT_TRUE(consoleCommandsOn(desktop, "f", c.second, c.hlaeLine, 7));
    EXPECT_EQ(desktop.calls, c.calls);
  }
}

TEST(ConsoleCommands, StopsWithTheMessageOfEachFailure) {
  struct Case {
    const char* name;
    std::function<void(ScriptedDesktop&)> setUp;
    WindowHandle expected;
    std::string_view message;
    std::size_t keyBatchesSent;
  };
  const Case cases[] = {
      {"no game window", [](ScriptedDesktop& d) { d.window = 0; }, 0, "Запусти CS2, включи консоль разработчика и повтори.", 0},
      {"another game window", [](ScriptedDesktop&) {}, 8, "Окно CS2 изменилось. Снова открой демку из её колонки.", 0},
      {"focus never given", [](ScriptedDesktop& d) { d.focusAfterPolls = -1; }, 0, "Windows не перевела фокус в CS2. Команду можно скопировать.", 0},
      {"focus lost in the pause between the lines",
       [](ScriptedDesktop& d) {
         d.duringPause = [&d] {
           if (d.elapsed >= milliseconds(1000)) d.focused = false;
         };
       },
       0, "CS2 потеряла фокус. Вернись в Kestrum и повтори команду.", 2},
      {"system takes fewer events", [](ScriptedDesktop& d) { d.refuseFrom = 1; }, 0, "Windows не приняла ввод для CS2. Запусти обе программы с одинаковыми правами.", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDesktop desktop;
    c.setUp(desktop);
    auto result = consoleCommandsOn(desktop, "first", "second", "", c.expected);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), c.message);
    std::size_t batches = 0;
    for (const auto& call : desktop.calls) batches += call.starts_with("keys");
    EXPECT_EQ(batches, c.keyBatchesSent);
  }
}

TEST(ConsoleCommands, GivesUpOnTheFocusAfterTheDeadline) {
  ScriptedDesktop desktop;
  desktop.focusAfterPolls = -1;
  ASSERT_FALSE(consoleCommandsOn(desktop, "x", "", "", 0));
  EXPECT_GT(desktop.elapsed, milliseconds(1600));
  EXPECT_LE(desktop.elapsed, milliseconds(1640));
}

// The start line of a clip recording goes in only with HLAE loaded; without
// it the game is not touched.
TEST(HlaeCommand, TypesTheRecordingStartLineOnlyWithHlae) {
  const std::string line =
      "mirv_script_load \"C:/Users/Иван/AppData/Roaming/CS2 Kestrum/clip-reel.js\"; "
      "mirv_script_load \"C:/Users/Иван/AppData/Roaming/CS2 Kestrum/clip-recording.js\"; "
      "kestrum_record";
  ScriptedDesktop with;
  with.hlae = true;
  auto window = hlaeCommandOn(with, line);
  ASSERT_TRUE(window) << window.error().message();
  EXPECT_EQ(*window, 7u);
  ASSERT_EQ(with.calls.size(), 4u);
  EXPECT_EQ(with.calls[2], "sleep 160");
  std::string typed;
  for (const char32_t c : std::u32string(U"mirv_script_load \"C:/Users/Иван")) {
    typed += std::to_string(static_cast<uint32_t>(c)) + " ";
  }
  EXPECT_EQ(with.calls[3].rfind("keys " + typed, 0), 0u) << with.calls[3];
  EXPECT_TRUE(with.calls[3].ends_with("[enter]"));

  ScriptedDesktop without;
  auto refused = hlaeCommandOn(without, line);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "Для записи клипов нужна HLAE: запусти CS2 через HLAE и повтори. Без неё можно выгрузить "
            "отчёт для монтажёра.");
  EXPECT_TRUE(without.calls.empty());

  ScriptedDesktop none;
  none.window = 0;
  auto noGame = hlaeCommandOn(none, line);
  ASSERT_FALSE(noGame);
  EXPECT_EQ(noGame.error().message(), "Запусти CS2, включи консоль разработчика и повтори.");
}

}  // namespace
}  // namespace kestrum
