#include "platform/command_line_windows.h"

#include "platform/wide_text_windows.h"

namespace kestrum {
namespace {

// Backslashes are literal except before a quote, where they are doubled.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line.push_back(L'"');
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line.push_back(c);
  }
  line.append(backslashes * 2, L'\\');
  line.push_back(L'"');
}

}  // namespace

std::wstring windowsCommandLine(const std::string& program, const std::vector<std::string>& args) {
  std::wstring line;
  appendQuoted(line, wideFromUtf8(program));
  for (const std::string& a : args) {
    line.push_back(L' ');
    appendQuoted(line, wideFromUtf8(a));
  }
  return line;
}

}  // namespace kestrum
