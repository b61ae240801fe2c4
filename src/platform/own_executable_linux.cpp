#include <errno.h>
#include <unistd.h>

#include <climits>
#include <system_error>
#include <vector>

#include "platform/own_executable.h"

namespace kestrum {

Result<std::string> ownExecutablePath() {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) {
      return fail(Error::system("find the program's path", "/proc/self/exe",
                                std::error_code(errno, std::generic_category())));
    }
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace kestrum
