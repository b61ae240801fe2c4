// The program's arguments on Windows, read from the UTF-16 command line.
#pragma once

#include <string>
#include <vector>

namespace kestrum {

// Splits a command line the way Windows programs do (CommandLineToArgvW) and
// returns the arguments after the program name as UTF-8.
std::vector<std::string> argumentsFromCommandLine(const wchar_t* commandLine);

}  // namespace kestrum
