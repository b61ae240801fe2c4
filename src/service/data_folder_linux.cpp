#include <cstdlib>

#include "base/path_rules.h"
#include "service/data_folder.h"

namespace kestrum {

Result<std::string> userConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && *xdg != '\0') {
    if (!isAbsolutePath(xdg)) return fail("the path in $XDG_CONFIG_HOME is relative");
    return std::string(xdg);
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    return fail("neither $XDG_CONFIG_HOME nor $HOME is defined");
  }
  return joinPath(home, ".config");
}

}  // namespace kestrum
