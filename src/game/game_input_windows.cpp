// Game control on Windows through user32 and kernel32: the game's window by
// its process image "cs2.exe", HLAE by its hook module in that process, and
// keyboard input through SendInput.
#include <windows.h>
#include <tlhelp32.h>

#include <thread>

#include "base/unicode_case.h"
#include "game/game_desktop.h"
#include "platform/wide_text_windows.h"

namespace kestrum {
namespace {

constexpr std::string_view kGameImage = "cs2.exe";
constexpr std::string_view kHookModule = "AfxHookSource2.dll";

static_assert(sizeof(INPUT) == sizeof(keyboardInput), "keyboardInput is INPUT as laid out on 64-bit Windows");

HWND handleOf(WindowHandle window) { return reinterpret_cast<HWND>(window); }

DWORD processOf(WindowHandle window) {
  DWORD process = 0;
  GetWindowThreadProcessId(handleOf(window), &process);
  return process;
}

// The window found by the last search. Every caller holds the game lock, so
// one slot for the process is enough.
HWND foundWindow = nullptr;

BOOL CALLBACK enumerateGameWindow(HWND window, LPARAM) {
  if (IsWindowVisible(window) && isGameWindow(reinterpret_cast<WindowHandle>(window))) {
    foundWindow = window;
    return FALSE;
  }
  return TRUE;
}

class WindowsDesktop final : public GameDesktop {
 public:
  WindowHandle findGameWindow() override {
    foundWindow = nullptr;
    EnumWindows(enumerateGameWindow, 0);  // front to back
    return reinterpret_cast<WindowHandle>(foundWindow);
  }

  bool hasHLAE(WindowHandle window) override { return !hlaeModulePath(window).empty(); }

  std::string hlaeModulePath(WindowHandle window) override {
    const DWORD process = processOf(window);
    if (process == 0) return {};
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process);
    if (snapshot == INVALID_HANDLE_VALUE) return {};
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    static_assert(sizeof(MODULEENTRY32W) == 1080);
    std::string path;
    for (BOOL more = Module32FirstW(snapshot, &module); more && path.empty(); more = Module32NextW(snapshot, &module)) {
      if (equalFold(utf8FromWide(module.szModule), kHookModule)) path = utf8FromWide(module.szExePath);
    }
    CloseHandle(snapshot);
    return path;
  }

  bool isMinimised(WindowHandle window) override { return IsIconic(handleOf(window)); }
  void restore(WindowHandle window) override { ShowWindow(handleOf(window), SW_RESTORE); }
  void askForeground(WindowHandle window) override { SetForegroundWindow(handleOf(window)); }
  bool isForeground(WindowHandle window) override { return GetForegroundWindow() == handleOf(window); }

  std::size_t insert(std::span<const keyboardInput> records) override {
    auto* inputs = const_cast<INPUT*>(reinterpret_cast<const INPUT*>(records.data()));
    return SendInput(static_cast<UINT>(records.size()), inputs, sizeof(INPUT));
  }

  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
  void sleep(std::chrono::milliseconds pause) override { std::this_thread::sleep_for(pause); }
};

}  // namespace

std::unique_ptr<GameDesktop> systemGameDesktop() { return std::make_unique<WindowsDesktop>(); }

bool isGameWindow(WindowHandle window) {
  const DWORD processId = processOf(window);
  if (processId == 0) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (process == nullptr) return false;
  wchar_t path[1024];
  DWORD length = 1024;
  const BOOL queried = QueryFullProcessImageNameW(process, 0, path, &length);
  CloseHandle(process);
  if (!queried) return false;
  std::wstring_view image(path, length);
  if (auto slash = image.find_last_of(L"\\/"); slash != std::wstring_view::npos) image.remove_prefix(slash + 1);
  return equalFold(utf8FromWide(image), kGameImage);
}

}  // namespace kestrum
