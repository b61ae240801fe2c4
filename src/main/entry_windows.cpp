// The Windows entry: a GUI-subsystem program (no console of its own) whose
// arguments come from the UTF-16 command line, not from the ANSI code page.
// Its output goes through the system handles (platform/standard_output.h),
// never through the C runtime's streams.
#include <windows.h>

#include "main/command_line_windows.h"
#include "main/run.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  return kestrum::runProgram(kestrum::argumentsFromCommandLine(GetCommandLineW()));
}
