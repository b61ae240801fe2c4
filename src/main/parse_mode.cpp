#include "main/parse_mode.h"

namespace kestrum {

std::string demoFileName(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    path.remove_prefix(2);
  }
  if (auto sep = path.find_last_of("\\/"); sep != std::string_view::npos) {
    path.remove_prefix(sep + 1);
  }
  return std::string(path);
}

}  // namespace kestrum
