#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/file_status.h"

namespace kestrum {

namespace {

FileStatus fromStat(const struct stat& st) {
  FileStatus s;
  s.regular = S_ISREG(st.st_mode);
  s.size = static_cast<int64_t>(st.st_size);
  s.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                 static_cast<int64_t>(st.st_mtim.tv_nsec);
  s.names = static_cast<int64_t>(st.st_nlink);
  return s;
}

Error statError(const std::string& path) {
  return Error::system("stat", path, std::error_code(errno, std::generic_category()));
}

}  // namespace

Result<FileStatus> statFollowingLinks(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(statError(path));
  return fromStat(st);
}

FolderFiles::FolderFiles(const std::string& folder)
    : folder_(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

FolderFiles::~FolderFiles() {
  if (folder_ >= 0) ::close(static_cast<int>(folder_));
}

Result<FileStatus> FolderFiles::statFollowingLinks(const std::string& name, const std::string& path) const {
  if (folder_ < 0) return kestrum::statFollowingLinks(path);
  struct stat st {};
  if (::fstatat(static_cast<int>(folder_), name.c_str(), &st, 0) != 0) return fail(statError(path));
  return fromStat(st);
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
