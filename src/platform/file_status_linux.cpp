#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/file_status.h"

namespace kestrum {

Result<FileStatus> statFollowingLinks(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return fail(Error::system("stat", path, std::error_code(errno, std::generic_category())));
  }
  FileStatus s;
  s.regular = S_ISREG(st.st_mode);
  s.size = static_cast<int64_t>(st.st_size);
  s.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                 static_cast<int64_t>(st.st_mtim.tv_nsec);
  return s;
}

Result<std::string> resolveLinks(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                        &std::free);
  if (!resolved) {
    return fail(Error::system("resolve links in", path,
                              std::error_code(errno, std::generic_category())));
  }
  return std::string(resolved.get());
}

}  // namespace kestrum
