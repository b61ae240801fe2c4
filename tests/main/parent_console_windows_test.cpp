// The program's standard streams when it is started from a console: what is
// redirected keeps its handle, the rest reaches the console it was started
// from, and the window takes no console at all. This test program's own
// console stands for the one a person types in.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/version.h"
#include "platform/command_line_windows.h"
#include "platform/wide_text_windows.h"
#include "platform/system_language.h"
#include "text/text.h"
#include "started_program_windows.h"
#include "temp_folder.h"

namespace kestrum {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

HANDLE consoleOutput() {
  return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

// Makes sure this process has a console, and leaves its own standard handles
// (where the test's report goes) as they were.
void ensureConsole() {
  if (HANDLE probe = consoleOutput(); probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    return;
  }
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  // Wine gives a console program started from a pipe a console without a
  // screen buffer; that one is let go first.
  FreeConsole();
  AllocConsole();
  SetStdHandle(STD_INPUT_HANDLE, in);
  SetStdHandle(STD_OUTPUT_HANDLE, out);
  SetStdHandle(STD_ERROR_HANDLE, err);
}

// The console's screen buffer: blanked before a run, read after it.
class ConsoleScreen {
 public:
  ConsoleScreen() : handle_(consoleOutput()) {}
  ~ConsoleScreen() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  bool usable() const { return handle_ != INVALID_HANDLE_VALUE; }

  void clear() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(handle_, &info);
    DWORD written = 0;
    FillConsoleOutputCharacterW(handle_, L' ', cells(info), {0, 0}, &written);
    SetConsoleCursorPosition(handle_, {0, 0});
  }

  // Every row, its trailing blanks removed, each ended by a line feed.
  std::string text() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(handle_, &info);
    std::wstring cellsRead(cells(info), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(handle_, cellsRead.data(), cells(info), {0, 0}, &read);
    std::wstring rows;
    const std::size_t width = static_cast<std::size_t>(info.dwSize.X);
    for (std::size_t at = 0; at + width <= read; at += width) {
      std::wstring row = cellsRead.substr(at, width);
      row.erase(row.find_last_not_of(L' ') + 1);
      rows += row + L"\n";
    }
    return utf8FromWide(rows);
  }

 private:
  static DWORD cells(const CONSOLE_SCREEN_BUFFER_INFO& info) {
    return static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  }
  HANDLE handle_;
};

// Windows gives a windowed program no console of its parent's; Wine attaches
// it to that console unless told not to.
constexpr DWORD kAsWindowsStartsIt = DETACHED_PROCESS;

// Starts the program as a shell does: its standard output and error either a
// file of `folder` or not given at all. Returns the exit code, or -1.
int runFromConsole(const std::vector<std::string>& args, const TempFolder& folder, bool outToFile,
                   bool errToFile) {
  const HANDLE out = outToFile ? testing::inheritableFile(folder / "out") : nullptr;
  const HANDLE err = errToFile ? testing::inheritableFile(folder / "err") : nullptr;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = err;
  std::wstring line = windowsCommandLine(KESTRUM_PROGRAM, args);
  PROCESS_INFORMATION process{};
  const bool started =
      CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, kAsWindowsStartsIt, nullptr, nullptr, &startup, &process);
  if (out) CloseHandle(out);
  if (err) CloseHandle(err);
  if (!started) return -1;
  CloseHandle(process.hThread);
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

TEST(StreamsFromAConsole, RedirectedStreamsKeepTheirHandleAndTheRestReachTheConsole) {
  ensureConsole();
  ConsoleScreen screen;
  ASSERT_TRUE(screen.usable());
  const std::string version = std::string(appVersion) + "\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool outToFile, errToFile;
    int exitCode;
    std::string out;                        // the output file, exactly
    std::vector<std::string> inErr;         // each in the error file
    std::vector<std::string> onScreen;      // each on the console
    std::vector<std::string> notOnScreen;   // none on the console
  };
  // The usage is written in the system's language, Cyrillic as it is in Russian.
  const std::string serveUsage(messageText(Message::UsageServe, systemLanguage()));
  const Case cases[] = {
      {"version into a file", {"-version"}, true, false, 0, version, {}, {}, {appVersion}},
      {"version at the prompt", {"-version"}, false, false, 0, "", {}, {appVersion}, {}},
      {"usage at the prompt, in the system's language",
       {"-h"}, false, false, 0, "", {}, {"Usage of cs2-kestrum:", serveUsage}, {}},
      {"complaint into a file", {"-bogus"}, false, true, 2, "", {"-bogus", "-update-parent"}, {}, {"-bogus"}},
      {"complaint at the prompt, output redirected",
       {"-bogus"}, true, false, 2, "", {}, {"flag provided but not defined: -bogus", "Usage of cs2-kestrum:"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    screen.clear();
    EXPECT_EQ(runFromConsole(c.args, folder, c.outToFile, c.errToFile), c.exitCode);
    if (c.outToFile) {
      EXPECT_EQ(testing::readFile(folder / "out"), c.out);
    }
    const std::string err = testing::readFile(folder / "err");
    for (const std::string& s : c.inErr) EXPECT_NE(err.find(s), std::string::npos) << s << " not in\n" << err;
    const std::string shown = screen.text();
    for (const std::string& s : c.onScreen) EXPECT_NE(shown.find(s), std::string::npos) << s << " not in\n" << shown;
    for (const std::string& s : c.notOnScreen) EXPECT_EQ(shown.find(s), std::string::npos) << s << " in\n" << shown;
  }
}

bool attachedToThisConsole(DWORD pid) {
  std::vector<DWORD> pids(64);
  const DWORD n = GetConsoleProcessList(pids.data(), static_cast<DWORD>(pids.size()));
  pids.resize(std::min<std::size_t>(n, pids.size()));
  return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

TEST(StreamsFromAConsole, TheWindowTakesNoConsole) {
  // Under test there is no WebView2 runtime: the window's failure waits in
  // a message box, long enough to look at the process.
  ensureConsole();
  TempFolder folder;
  std::wstring line = windowsCommandLine(KESTRUM_PROGRAM, {"-data", folder.string()});
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, kAsWindowsStartsIt, nullptr, nullptr,
                             &startup, &process));
  CloseHandle(process.hThread);
  HWND box = nullptr;
  for (int waited = 0; waited < 30000 && box == nullptr; waited += 50) {
    std::this_thread::sleep_for(50ms);
    box = testing::visibleWindowOf(process.dwProcessId, testing::kDialogClass);
  }
  EXPECT_NE(box, nullptr) << "the window's error box never showed";
  // Started as Windows starts a windowed program, it would be on this
  // console's list only had it attached itself.
  EXPECT_FALSE(attachedToThisConsole(process.dwProcessId));
  if (box != nullptr) PostMessageW(box, WM_COMMAND, IDNO, 0);
  DWORD code = 99;
  if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 9);
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  EXPECT_EQ(code, 1u);
}

}  // namespace
}  // namespace kestrum
