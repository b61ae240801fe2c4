// The Windows entry: a GUI-subsystem program (no console of its own) whose
// arguments come from the UTF-16 command line, not from the ANSI code page.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

#include <initializer_list>

#include "main/command_line_windows.h"
#include "main/run.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Output is exact bytes: "1.0.0\n" and JSON lines end in a bare line feed.
  // Started without redirection, a GUI program has no stream here (a negative
  // descriptor), and _setmode must not be given one.
  for (FILE* stream : {stdout, stderr}) {
    if (int fd = _fileno(stream); fd >= 0) _setmode(fd, _O_BINARY);
  }
  return kestrum::runProgram(kestrum::argumentsFromCommandLine(GetCommandLineW()));
}
