#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "cleanup/cleanup_folder.h"

namespace kestrum {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

FileKind kindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::regular;
  if (S_ISDIR(mode)) return FileKind::folder;
  if (S_ISLNK(mode)) return FileKind::link;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::device;
  return FileKind::other;
}

FileFacts factsOf(const std::string& name, const struct stat& info) {
  FileFacts facts;
  facts.name = name;
  facts.size = static_cast<int64_t>(info.st_size);
  facts.modifiedNs =
      static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  facts.kind = kindOfMode(info.st_mode);
  facts.identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  return facts;
}

Error refusedName(const std::string& folder, const std::string& name) {
  return Error::system("open", folder + "/" + name,
                       std::make_error_code(std::errc::invalid_argument));
}

}  // namespace

Result<CleanupFolder> CleanupFolder::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(Error::system("open", path, lastError()));
  return CleanupFolder(fd, path);
}

CleanupFolder::CleanupFolder(CleanupFolder&& other) noexcept
    : handle_(other.handle_), path_(std::move(other.path_)) {
  other.handle_ = -1;
}

CleanupFolder::~CleanupFolder() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

Result<std::vector<FolderEntry>> CleanupFolder::entries() const {
  const int fd = static_cast<int>(handle_);
  // A descriptor of its own: the directory stream takes it over, and its
  // read position must not be shared with ours.
  const int listing = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return fail(Error::system("read", path_, lastError()));
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    const auto error = lastError();
    ::close(listing);
    return fail(Error::system("read", path_, error));
  }
  std::vector<FolderEntry> found;
  std::error_code error;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) error = lastError();
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    FileKind kind = FileKind::other;
    switch (entry->d_type) {
      case DT_REG: kind = FileKind::regular; break;
      case DT_DIR: kind = FileKind::folder; break;
      case DT_LNK: kind = FileKind::link; break;
      case DT_CHR:
      case DT_BLK: kind = FileKind::device; break;
      case DT_UNKNOWN: {
        // Some file systems leave the type to a status query.
        struct stat info {};
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
          // Removed since the listing saw it: no longer one of the entries.
          if (errno == ENOENT) continue;
          error = lastError();
          break;
        }
        kind = kindOfMode(info.st_mode);
        break;
      }
      default: kind = FileKind::other; break;
    }
    if (error) break;
    found.push_back({name, kind});
  }
  ::closedir(dir);
  if (error) return fail(Error::system("read", path_, error));
  std::sort(found.begin(), found.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return found;
}

Result<FileFacts> CleanupFolder::facts(const std::string& name) const {
  if (name != "." && !confinedName(name)) return fail(refusedName(path_, name));
  struct stat info {};
  if (::fstatat(static_cast<int>(handle_), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return fail(Error::system("stat", path_ + "/" + name, lastError()));
  }
  return factsOf(name, info);
}

Status CleanupFolder::removeSame(const FileFacts& expected) const {
  KESTRUM_TRY_ASSIGN(const FileFacts fresh, facts(expected.name));
  if (!sameCleanupFile(expected, fresh)) {
    return fail(Error::system("remove", path_ + "/" + expected.name,
                              std::make_error_code(std::errc::device_or_resource_busy)));
  }
  // unlinkat removes a link itself, never its target.
  if (::unlinkat(static_cast<int>(handle_), expected.name.c_str(), 0) != 0) {
    return fail(Error::system("remove", path_ + "/" + expected.name, lastError()));
  }
  return {};
}

}  // namespace kestrum
