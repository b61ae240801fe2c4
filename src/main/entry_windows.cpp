// The Windows entry: a GUI-subsystem program (no console of its own) whose
// arguments come from the UTF-16 command line, not from the ANSI code page.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

#include "main/command_line_windows.h"
#include "main/run.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Output is exact bytes: "1.0.0\n" and JSON lines end in a bare line feed.
  // (Without a redirected stream there is nothing to set, which is fine.)
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return kestrum::runProgram(kestrum::argumentsFromCommandLine(GetCommandLineW()));
}
