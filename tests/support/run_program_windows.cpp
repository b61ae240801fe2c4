#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/command_line_windows.h"
#include "platform/wide_text_windows.h"
#include "run_program.h"
#include "started_program_windows.h"

namespace kestrum::testing {
namespace {

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct WindowSearch {
  DWORD pid;
  const wchar_t* className;
  HWND found = nullptr;
};

BOOL CALLBACK findWindow(HWND w, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  wchar_t cls[64] = {};
  GetClassNameW(w, cls, 64);
  if (pid == search->pid && std::wstring_view(cls) == search->className && IsWindowVisible(w)) {
    search->found = w;
    return FALSE;
  }
  return TRUE;
}

// The message of a box is its longest static text (the icon is a static
// without text).
BOOL CALLBACK collectText(HWND w, LPARAM param) {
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

}  // namespace

HANDLE inheritableFile(const std::filesystem::path& path) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HWND visibleWindowOf(DWORD pid, const wchar_t* className) {
  WindowSearch search{pid, className};
  EnumWindows(findWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args) {
  ProgramRun run;
  std::error_code ec;
  const auto dir = std::filesystem::temp_directory_path(ec) /
                   ("kestrum-run-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(dir, ec);
  const auto outPath = dir / "out", errPath = dir / "err";
  HANDLE out = inheritableFile(outPath), err = inheritableFile(errPath);

  std::wstring commandLine = windowsCommandLine(program, args);

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nullptr;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &si, &pi)) {
    run.failure = "CreateProcessW failed: " + std::to_string(GetLastError());
    CloseHandle(out);
    CloseHandle(err);
    return run;
  }
  CloseHandle(out);
  CloseHandle(err);

  // A failing mode shows its message box and waits: read it and press OK.
  bool dismissed = false;
  for (int waited = 0; WaitForSingleObject(pi.hProcess, 50) == WAIT_TIMEOUT; waited += 50) {
    if (waited > 60000) {
      TerminateProcess(pi.hProcess, 99);
      WaitForSingleObject(pi.hProcess, INFINITE);
      run.failure = "timed out";
      break;
    }
    // The box exists a moment before it is filled in and shown.
    const HWND box = dismissed ? nullptr : visibleWindowOf(pi.dwProcessId, kDialogClass);
    if (box) {
      wchar_t caption[256] = {};
      GetWindowTextW(box, caption, 256);
      if (std::wstring_view(caption).empty()) continue;
      if (std::wstring_view(caption) != L"CS2 Kestrum") {
        run.failure = "box caption is \"" + utf8FromWide(caption) + "\"";
      }
      std::wstring text;
      EnumChildWindows(box, collectText, reinterpret_cast<LPARAM>(&text));
      run.shown = utf8FromWide(text);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      dismissed = true;
    }
  }
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  run.exitCode = static_cast<int>(code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  run.out = slurp(outPath);
  run.err = slurp(errPath);
  std::filesystem::remove_all(dir, ec);
  return run;
}

}  // namespace kestrum::testing
