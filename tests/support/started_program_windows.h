// What the Windows tests that start a program share besides runProgram: a
// file to hand it as a standard stream, and a look for the windows it
// shows. Built with run_program_windows.cpp.
#pragma once

#include <windows.h>

#include <filesystem>

namespace kestrum::testing {

// The window class of a dialog box, and so of a message box.
inline constexpr const wchar_t* kDialogClass = L"#32770";

// Creates or empties the file at `path` for writing, with a handle a child
// process inherits. The caller closes it.
HANDLE inheritableFile(const std::filesystem::path& path);

// A visible top-level window of class `className` that process `pid` shows,
// or nullptr.
HWND visibleWindowOf(DWORD pid, const wchar_t* className);

}  // namespace kestrum::testing
