#include <cstdio>

#include "desktop/error_box.h"

namespace kestrum {

void showError(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
}

}  // namespace kestrum
