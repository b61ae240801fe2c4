// The window and game input against Windows' own calls (run under Wine in
// CI): the single-instance mutex across processes, the error box, the
// message for a missing WebView2 runtime, and the console sequence typed
// into a stand-in cs2.exe.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "game/game_input.h"
#include "run_program.h"
#include "temp_folder.h"

namespace kestrum {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

TEST(WindowOnWindows, OneInstanceAtATimeAndTheMissingRuntimeNamed) {
  HKEY runtime = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}", 0,
                    KEY_READ | KEY_WOW64_32KEY, &runtime) == ERROR_SUCCESS) {
    RegCloseKey(runtime);
    GTEST_SKIP() << "a WebView2 runtime is installed here";
  }
  TempFolder folder;
  const std::vector<std::string> args = {"http://127.0.0.1:1/#key", folder.string()};

  // Another process holds the name, as a running window does.
  HANDLE other = CreateMutexW(nullptr, FALSE, L"Local\\CS2Kestrum");
  ASSERT_NE(other, nullptr);
  auto refused = testing::runProgram(KESTRUM_WINDOW_PROBE, args);
  CloseHandle(other);
  ASSERT_EQ(refused.failure, "");
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.shown, "CS2 Kestrum уже открыт.");

  auto noRuntime = testing::runProgram(KESTRUM_WINDOW_PROBE, args);
  ASSERT_EQ(noRuntime.failure, "");
  EXPECT_EQ(noRuntime.exitCode, 1);
  EXPECT_EQ(noRuntime.shown,
            "Не удалось открыть окно. Установи Microsoft Edge WebView2 Runtime и запусти программу снова.");
}

// A started stand-in game, ended with the test.
class StandInGame {
 public:
  StandInGame(const std::filesystem::path& log, const std::wstring& module = L"") : log_(log) {
    std::wstring commandLine = L"\"" + std::filesystem::path(KESTRUM_STAND_IN_GAME).wstring() + L"\" \"" +
                               log.wstring() + L"\"";
    if (!module.empty()) commandLine += L" \"" + module + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process_)) {
      CloseHandle(process_.hThread);
    }
    for (int i = 0; i < 400 && window_ == 0; ++i) {
      std::this_thread::sleep_for(25ms);
      std::istringstream lines(testing::readFile(log_));
      std::string word;
      if (lines >> word && word == "window") lines >> window_;
    }
  }
  ~StandInGame() {
    if (process_.hProcess == nullptr) return;
    TerminateProcess(process_.hProcess, 0);
    WaitForSingleObject(process_.hProcess, 5000);
    CloseHandle(process_.hProcess);
  }
  StandInGame(const StandInGame&) = delete;
  StandInGame& operator=(const StandInGame&) = delete;

  WindowHandle window() const { return window_; }

  struct Event {
    std::string kind;
    unsigned long long value;
    unsigned long long at;  // milliseconds since the game started
  };
  std::vector<Event> events() const {
    std::vector<Event> list;
    std::istringstream lines(testing::readFile(log_));
    Event e;
    while (lines >> e.kind >> e.value >> e.at) {
      if (e.kind != "window") list.push_back(e);
    }
    return list;
  }

 private:
  std::filesystem::path log_;
  PROCESS_INFORMATION process_{};
  WindowHandle window_ = 0;
};

TEST(GameInputOnWindows, TypesTheConsoleSequenceIntoTheGame) {
  auto none = consoleCommands("x", "", "", 0);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "Запусти CS2, включи консоль разработчика и повтори.");

  TempFolder folder;
  StandInGame game(folder / "keys");
  ASSERT_NE(game.window(), 0u);
  EXPECT_EQ(findGameWindow(), game.window());  // the visible window, not the hidden one
  EXPECT_TRUE(isGameWindow(game.window()));
  EXPECT_FALSE(hasHLAE(game.window()));

  auto typed = consoleCommands("ab Ё😀", "cd", "loaded only with HLAE", 0);
  ASSERT_TRUE(typed) << typed.error().message();
  EXPECT_EQ(*typed, game.window());

  const std::vector<unsigned long long> expected = {97, 98, 32, 0x401, 0xD83D, 0xDE00, 13, 99, 100, 13};
  std::vector<StandInGame::Event> events;
  std::vector<StandInGame::Event> chars;
  for (int i = 0; i < 100 && chars.size() < expected.size(); ++i) {
    std::this_thread::sleep_for(25ms);
    events = game.events();
    chars.clear();
    for (const auto& e : events) {
      if (e.kind == "char") chars.push_back(e);
    }
  }
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().kind, "key");  // the console key comes first, as its scan code
  EXPECT_EQ(events.front().value, 0x29u);
  // The console key may also give a character of the keyboard layout.
  if (chars.size() > expected.size()) chars.erase(chars.begin());
  ASSERT_EQ(chars.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(chars[i].value, expected[i]) << i;
  EXPECT_GE(chars[7].at - chars[6].at, 800u);  // the pause between the two lines
  // Each line's Enter arrives with Enter's scan code.
  std::vector<unsigned long long> enterScans;
  for (const auto& e : events) {
    if (e.kind == "enter") enterScans.push_back(e.value);
  }
  EXPECT_EQ(enterScans, (std::vector<unsigned long long>{0x1C, 0x1C}));

  auto changed = consoleCommands("x", "", "", game.window() + 1);
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error().message(), "Окно CS2 изменилось. Снова открой демку из её колонки.");
}

TEST(GameInputOnWindows, FindsHLAEsModuleInTheGame) {
  TempFolder folder;
  StandInGame game(folder / "keys", std::filesystem::path(KESTRUM_HOOK_MODULE).wstring());
  ASSERT_NE(game.window(), 0u);
  EXPECT_TRUE(hasHLAE(game.window()));
  EXPECT_FALSE(hasHLAE(0));
}

}  // namespace
}  // namespace kestrum
