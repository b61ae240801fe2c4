#include "base/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace kestrum {

Status writeStandardOutput(std::string_view text) {
  errno = 0;
  const std::size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
  if (written != text.size() || std::fflush(stdout) != 0) {
    const int err = errno != 0 ? errno : EIO;
    std::clearerr(stdout);
    return fail(Error::system("write", "standard output", std::error_code(err, std::generic_category())));
  }
  return {};
}

}  // namespace kestrum
