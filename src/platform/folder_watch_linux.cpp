#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/folder_watch.h"

namespace kestrum {
namespace {

// Every event that can change a listing: an entry made, removed, moved in
// or out, written (a demo being recorded grows), closed after writing, or
// its times or permissions changed; the folder itself removed or moved.
// Queue overflows, unmounts and a watch's removal come without asking.
constexpr uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF |
                                    IN_MOVE_SELF;

// Events after which the watch no longer looks at the folder the path names.
constexpr uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

// Local file systems, where every change passes through this kernel and so
// reaches inotify. Network file systems change on other machines and FUSE
// ones in processes of their own, unseen; any type not named here is
// treated as one of those.
// Overlayfs reports the changes made through the overlay; its layers are
// not to be changed beneath it.
constexpr std::array<uint32_t, 6> kLocalFileSystems = {
    EXT4_SUPER_MAGIC,  // ext2, ext3 and ext4 share it
    XFS_SUPER_MAGIC, BTRFS_SUPER_MAGIC, TMPFS_MAGIC, F2FS_SUPER_MAGIC, OVERLAYFS_SUPER_MAGIC,
};

bool seesEveryChange(const struct statfs& fs) {
  return std::ranges::find(kLocalFileSystems, static_cast<uint32_t>(fs.f_type)) !=
         kLocalFileSystems.end();
}

}  // namespace

FolderWatch::FolderWatch(const std::string& folder, NameFilter relevant)
    : folder_(folder), relevant_(relevant) {
  const int opened = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (opened < 0) return;
  struct statfs fs {};
  struct stat st {};
  if (::fstatfs(opened, &fs) == 0 && seesEveryChange(fs) && ::fstat(opened, &st) == 0) {
    const int events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Watched through the descriptor, so the watch is on the very folder
    // whose device and inode were taken, whatever the path names by now.
    const std::string self = "/proc/self/fd/" + std::to_string(opened);
    if (events >= 0 && ::inotify_add_watch(events, self.c_str(), kWatchedEvents) >= 0) {
      events_ = events;
      device_ = static_cast<uint64_t>(st.st_dev);
      inode_ = static_cast<uint64_t>(st.st_ino);
    } else if (events >= 0) {
      ::close(events);
    }
  }
  ::close(opened);
}

FolderWatch::~FolderWatch() { distrust(); }

void FolderWatch::distrust() {
  if (events_ >= 0) ::close(static_cast<int>(events_));
  events_ = -1;
}

std::optional<uint64_t> FolderWatch::changes() {
  std::lock_guard lock(mu_);
  if (events_ < 0) return std::nullopt;
  readEvents();
  if (events_ < 0) return std::nullopt;
  struct stat st {};
  if (::stat(folder_.c_str(), &st) != 0 || static_cast<uint64_t>(st.st_dev) != device_ ||
      static_cast<uint64_t>(st.st_ino) != inode_) {
    distrust();
    return std::nullopt;
  }
  return changes_;
}

void FolderWatch::readEvents() {
  alignas(inotify_event) char buffer[4096];  // room for at least one event with the longest name
  bool changed = false;
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(events_), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) return distrust();
    for (ssize_t at = 0; at < n;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      at += static_cast<ssize_t>(sizeof event + event.len);
      if (event.mask & kFolderGone) return distrust();
      // An event without a name is about the folder itself (its
      // permissions, say) or a lost overflowed queue: either may change
      // what a listing finds.
      if (event.len == 0 || relevant_(std::string_view(name, ::strnlen(name, event.len)))) {
        changed = true;
      }
    }
  }
  if (changed) ++changes_;
}

}  // namespace kestrum
