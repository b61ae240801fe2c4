// A Windows command line built from a program and its arguments.
#pragma once

#include <string>
#include <vector>

namespace kestrum {

// The program and each argument quoted so that CommandLineToArgvW and the C
// runtime's argv give them back unchanged (UTF-8 in, UTF-16 out).
std::wstring windowsCommandLine(const std::string& program, const std::vector<std::string>& args);

}  // namespace kestrum
