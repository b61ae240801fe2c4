#include "main/command_line_windows.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/wide_text_windows.h"

namespace kestrum {

std::vector<std::string> argumentsFromCommandLine(const wchar_t* commandLine) {
  std::vector<std::string> args;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(commandLine, &argc);
  if (!argv) return args;
  for (int i = 1; i < argc; ++i) args.push_back(utf8FromWide(argv[i]));
  LocalFree(argv);
  return args;
}

}  // namespace kestrum
