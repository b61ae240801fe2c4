// A stand-in for CS2 on Windows, built as "cs2.exe": one hidden and one
// visible window, and a log of what the visible one receives, one line each:
// "window <handle>" once shown, "key <scan code>" for a key press ("enter
// <scan code>" for Enter's), "char <code unit>" for WM_CHAR, each with the
// milliseconds since the start.
//   cs2.exe <log file> [hook module to load]
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

FILE* logFile = nullptr;
ULONGLONG started = 0;

void logLine(const char* what, unsigned long long value) {
  std::fprintf(logFile, "%s %llu %llu\n", what, value, GetTickCount64() - started);
  std::fflush(logFile);
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_KEYDOWN:
      logLine(w == VK_RETURN ? "enter" : "key", (static_cast<unsigned long long>(l) >> 16) & 0xFF);
      return 0;
    case WM_CHAR:
      logLine("char", w);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  started = GetTickCount64();
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc < 2 || (logFile = _wfopen(argv[1], L"w")) == nullptr) return 2;
  if (argc > 2 && LoadLibraryW(argv[2]) == nullptr) return 3;

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"StandInGame";
  RegisterClassExW(&windowClass);
  HWND shown = CreateWindowExW(0, L"StandInGame", L"Counter-Strike 2 stand-in", WS_OVERLAPPEDWINDOW, 40,
                               40, 640, 400, nullptr, nullptr, instance, nullptr);
  // Created later, so in front of the other in the z-order, but never shown.
  CreateWindowExW(0, L"StandInGame", L"hidden", WS_OVERLAPPEDWINDOW, 40, 40, 640, 400, nullptr, nullptr,
                  instance, nullptr);
  ShowWindow(shown, SW_SHOWNORMAL);
  UpdateWindow(shown);
  logLine("window", reinterpret_cast<unsigned long long>(shown));
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
