// The window against a stand-in WebView2 runtime (stand_in_webview2_windows
// .cpp) and, for the browser instead of the window, the program itself with
// no runtime at all, as under Wine.
#include <windows.h>
#include <winhttp.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "platform/command_line_windows.h"
#include "platform/system_language.h"
#include "text/text.h"
#include "platform/wide_text_windows.h"
#include "run_program.h"
#include "started_program_windows.h"
#include "temp_folder.h"

namespace kestrum {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

const std::string kNoWebView =
    "Не удалось открыть окно. Установи Microsoft Edge WebView2 Runtime и запусти программу снова.";

// The environment the probe (and the stand-in runtime in it) inherits.
class StandInRuntime {
 public:
  StandInRuntime(const std::string& mode, const std::filesystem::path& log) {
    SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", wideFromUtf8(KESTRUM_STAND_IN_WEBVIEW2).c_str());
    SetEnvironmentVariableW(L"KESTRUM_STAND_IN_WEBVIEW2", wideFromUtf8(mode).c_str());
    SetEnvironmentVariableW(L"KESTRUM_STAND_IN_WEBVIEW2_LOG", log.c_str());
  }
  ~StandInRuntime() {
    for (const wchar_t* name : {L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"KESTRUM_STAND_IN_WEBVIEW2",
                                L"KESTRUM_STAND_IN_WEBVIEW2_LOG", L"KESTRUM_PROBE_DEADLINE_MS"}) {
      SetEnvironmentVariableW(name, nullptr);
    }
  }
};

// Any visible program window of the class, whichever process shows it.
bool anyVisibleWindow() {
  return FindWindowW(L"CS2KestrumWindow", nullptr) != nullptr &&
         IsWindowVisible(FindWindowW(L"CS2KestrumWindow", nullptr));
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(25ms);
  }
  return true;
}

TEST(WebViewOnWindows, ARuntimeThatNeverAnswersEndsInTheErrorBoxWithTheWindowShownMeanwhile) {
  TempFolder folder;
  StandInRuntime runtime("silent", folder / "runtime.log");
  SetEnvironmentVariableW(L"KESTRUM_PROBE_DEADLINE_MS", L"2000");
  std::atomic<bool> running{true}, shownWhileWaiting{false};
  std::thread watcher([&] {
    while (running) {
      if (anyVisibleWindow()) shownWhileWaiting = true;
      std::this_thread::sleep_for(50ms);
    }
  });
  const auto begin = std::chrono::steady_clock::now();
  auto run = testing::runProgram(KESTRUM_WINDOW_PROBE, {"http://127.0.0.1:1/#key", folder.string()});
  const auto took = std::chrono::steady_clock::now() - begin;
  running = false;
  watcher.join();
  ASSERT_EQ(run.failure, "");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.shown, kNoWebView);
  EXPECT_GE(took, 2s);
  EXPECT_LT(took, 20s);
  EXPECT_TRUE(shownWhileWaiting);
  EXPECT_EQ(testing::readFile(folder / "runtime.log"), "environment\n");
}

// Starts the probe on the stand-in runtime and waits for its page.
class OpenWindow {
 public:
  OpenWindow(const std::string& mode, const TempFolder& folder)
      : folder_(folder), runtime_(mode, folder / "runtime.log") {
    std::wstring line = windowsCommandLine(KESTRUM_WINDOW_PROBE, {"http://127.0.0.1:1/#key", folder.string()});
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_)) {
      CloseHandle(process_.hThread);
    }
  }
  ~OpenWindow() {
    if (process_.hProcess == nullptr) return;
    TerminateProcess(process_.hProcess, 9);
    WaitForSingleObject(process_.hProcess, 5000);
    CloseHandle(process_.hProcess);
  }

  std::string log() const { return testing::readFile(folder_ / "runtime.log"); }
  bool logHas(const std::string& text) const {
    return waitFor([&] { return log().find(text) != std::string::npos; });
  }
  HWND window() const {
    HWND found = nullptr;
    waitFor([&] {
      return (found = testing::visibleWindowOf(process_.dwProcessId, L"CS2KestrumWindow")) != nullptr;
    });
    return found;
  }
  // Closes the window the probe's way and answers its exit code.
  DWORD close() {
    testing::writeFile(folder_ / "close", "");
    DWORD code = 99;
    if (WaitForSingleObject(process_.hProcess, 10000) == WAIT_OBJECT_0) GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

 private:
  const TempFolder& folder_;
  StandInRuntime runtime_;
  PROCESS_INFORMATION process_{};
};

TEST(WebViewOnWindows, OpensTheWindowAlsoWhenTheRuntimeRefusesOnce) {
  struct Case {
    const char* mode;
    std::string environments;
  };
  const Case cases[] = {{"works", "environment\n"}, {"refuse-once", "environment\nenvironment\n"}};
  for (const Case& c : cases) {
    TempFolder folder;
    OpenWindow open(c.mode, folder);
    ASSERT_TRUE(open.logHas("navigate http://127.0.0.1:1/#key")) << c.mode << ": " << open.log();
    EXPECT_TRUE(open.log().starts_with(c.environments + "controller\n")) << c.mode << ": " << open.log();
    EXPECT_EQ(open.close(), 0u) << c.mode;
  }
}

TEST(WebViewOnWindows, ThePageIsHiddenWhileTheWindowIsMinimised) {
  TempFolder folder;
  OpenWindow open("works", folder);
  ASSERT_TRUE(open.logHas("navigate "));
  const HWND window = open.window();
  ASSERT_NE(window, nullptr);
  const std::size_t before = open.log().size();
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(waitFor([&] { return open.log().find("visible 0", before) != std::string::npos; })) << open.log();
  const std::size_t minimised = open.log().find("visible 0", before);
  ShowWindow(window, SW_RESTORE);
  EXPECT_TRUE(waitFor([&] { return open.log().find("visible 1", minimised) != std::string::npos; }))
      << open.log();
  EXPECT_EQ(open.close(), 0u);
}

// Tells Wine to "open" web addresses with a script that notes them, for as
// long as it lives; the user's own browser is never started.
class NotedBrowser {
 public:
  NotedBrowser() {
    std::filesystem::remove(KESTRUM_OPENED_ADDRESSES);
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                    &key_, nullptr);
    const std::wstring script = wideFromUtf8(KESTRUM_BROWSER_SCRIPT);
    RegSetValueExW(key_, L"Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(script.c_str()),
                   static_cast<DWORD>((script.size() + 1) * sizeof(wchar_t)));
  }
  ~NotedBrowser() {
    RegDeleteValueW(key_, L"Browsers");
    RegCloseKey(key_);
  }
  std::string opened() const { return testing::readFile(KESTRUM_OPENED_ADDRESSES); }

 private:
  HKEY key_ = nullptr;
};

bool underWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// The page's answer at `address` (its root), or 0 when nothing answers.
DWORD pageStatus(const std::string& address) {
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  const std::wstring wide = wideFromUtf8(address);
  if (!WinHttpCrackUrl(wide.c_str(), 0, 0, &parts)) return 0;
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  DWORD status = 0, size = sizeof status;
  HINTERNET session = WinHttpOpen(L"test", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
  HINTERNET connection = WinHttpConnect(session, host.c_str(), parts.nPort, 0);
  HINTERNET request = WinHttpOpenRequest(connection, L"GET", L"/", nullptr, nullptr, nullptr, 0);
  if (request != nullptr && WinHttpSendRequest(request, nullptr, 0, nullptr, 0, 0, 0) &&
      WinHttpReceiveResponse(request, nullptr)) {
    WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, nullptr, &status, &size,
                        nullptr);
  }
  for (HINTERNET h : {request, connection, session}) {
    if (h != nullptr) WinHttpCloseHandle(h);
  }
  return status;
}

BOOL CALLBACK longestStatic(HWND w, LPARAM param) {
  auto* text = reinterpret_cast<std::wstring*>(param);
  wchar_t cls[64] = {};
  GetClassNameW(w, cls, 64);
  if (_wcsicmp(cls, L"Static") == 0) {
    wchar_t buf[4096] = {};
    GetWindowTextW(w, buf, 4096);
    if (wcslen(buf) > text->size()) *text = buf;
  }
  return TRUE;
}

TEST(WebViewOnWindows, WithoutARuntimeTheErrorBoxOffersTheBrowserInstead) {
  if (!underWine()) GTEST_SKIP() << "opens the real browser outside Wine";
  struct Case {
    const char* name;
    int button;
    bool serves;
  };
  const Case cases[] = {{"browser taken", IDYES, true}, {"browser declined", IDNO, false}};
  for (const Case& c : cases) {
    TempFolder folder;
    NotedBrowser browser;
    std::wstring line = windowsCommandLine(KESTRUM_PROGRAM, {"-data", folder.string()});
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process))
        << c.name;
    CloseHandle(process.hThread);

    HWND box = nullptr;
    EXPECT_TRUE(waitFor(
        [&] { return (box = testing::visibleWindowOf(process.dwProcessId, testing::kDialogClass)) != nullptr; }, 30s))
        << c.name;
    std::wstring text;
    if (box != nullptr) {
      EXPECT_TRUE(waitFor([&] {
        text.clear();
        EnumChildWindows(box, longestStatic, reinterpret_cast<LPARAM>(&text));
        return !text.empty();
      }));
      // The program's own box speaks the system's language.
      const Language language = systemLanguage();
      EXPECT_EQ(utf8FromWide(text),
                Text(Message::NoWebView).in(language) + "\n\n" + Text(Message::OfferBrowser).in(language))
          << c.name;
      PostMessageW(box, WM_COMMAND, c.button, 0);
    }
    if (c.serves) {
      EXPECT_TRUE(waitFor([&] { return browser.opened().starts_with("http://127.0.0.1:"); }, 20s)) << c.name;
      const std::string address = browser.opened().substr(0, browser.opened().find('\n'));
      EXPECT_EQ(address.size(), address.find('#') + 1 + 64) << address;
      EXPECT_EQ(pageStatus(address), 200u) << address;
      // The browser is served from the data folder the window was to use,
      // still locked: a second copy on it is refused.
      auto second = testing::runProgram(KESTRUM_PROGRAM, {"-serve", "-data", folder.string()});
      EXPECT_EQ(second.exitCode, 1) << second.failure;
      EXPECT_EQ(second.shown, Text(Message::AlreadyOpen).in(systemLanguage()));
      EXPECT_EQ(WaitForSingleObject(process.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << c.name;
      TerminateProcess(process.hProcess, 9);
    }
    DWORD code = 99;
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 20000), WAIT_OBJECT_0) << c.name;
    GetExitCodeProcess(process.hProcess, &code);
    if (!c.serves) {
      EXPECT_EQ(code, 1u) << c.name;
      EXPECT_EQ(browser.opened(), "") << c.name;
    }
    CloseHandle(process.hProcess);
  }
}

}  // namespace
}  // namespace kestrum
