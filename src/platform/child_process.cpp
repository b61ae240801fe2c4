#include "platform/child_process.h"

#include <vector>

namespace kestrum {

void keepChildOutput(std::string& output, const char* data, size_t size) {
  output.append(data, size);
  if (output.size() > kChildOutputKept) output.erase(0, output.size() - kChildOutputKept);
}

std::string lastLines(std::string_view output, size_t count) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start <= output.size()) {
    size_t end = output.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = output.substr(start, end - start);
    if (line.find_first_not_of(" \t") != std::string_view::npos) lines.push_back(line);
    start = end + 1;
  }
  if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<ptrdiff_t>(count));
  std::string joined;
  for (std::string_view line : lines) {
    if (!joined.empty()) joined += '\n';
    joined += line;
  }
  return joined;
}

}  // namespace kestrum
