#include "platform/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace kestrum {
namespace {

Status writeStream(std::FILE* stream, std::string_view name, std::string_view text) {
  errno = 0;
  const std::size_t written = std::fwrite(text.data(), 1, text.size(), stream);
  if (written != text.size() || std::fflush(stream) != 0) {
    const int err = errno != 0 ? errno : EIO;
    std::clearerr(stream);
    return fail(Error::system("write", name, std::error_code(err, std::generic_category())));
  }
  return {};
}

}  // namespace

Status writeStandardOutput(std::string_view text) { return writeStream(stdout, "standard output", text); }

Status writeStandardError(std::string_view text) { return writeStream(stderr, "standard error", text); }

}  // namespace kestrum
