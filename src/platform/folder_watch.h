// Whether anything that can change a listing of one folder happened, so
// that a caller keeping the folder's last listing may give it again without
// examining every file. On Linux an inotify watch of the folder; on Windows
// no watch is ever trusted (see folder_watch_windows.cpp). Implemented in
// folder_watch_linux.cpp and folder_watch_windows.cpp.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kestrum {

class FolderWatch {
 public:
  // Whether an entry of this name can change a listing; events naming
  // other entries are ignored. Events about the folder itself always count.
  using NameFilter = bool (*)(std::string_view name);

  // Watches `folder` (UTF-8, followed through links) from before the
  // constructor returns. The watch is untrusted from the start when it
  // cannot be set up (the system's limits, permissions) or the folder is on
  // a file system whose changes the system may not report (network and
  // FUSE file systems, any type not known to be local).
  FolderWatch(const std::string& folder, NameFilter relevant);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // A count of the changes seen since the watch was set up, after reading
  // the pending events (never waits for one). A listing begun after an
  // answer of N holds every change counted in N; a later answer of N again
  // means the folder has not changed since. None once the watch cannot
  // vouch for the folder, and from then on: it was untrusted from the
  // start, the folder was removed or moved, its events could not be read,
  // or `folder` now names another folder (recreated, or a link in the path
  // re-pointed), which costs one status call of the folder per answer.
  //
  // Changes the system does not report to the folder are not counted: a
  // file written through another of its names (a symbolic link, or a hard
  // link in another folder, made at any time) or through a shared memory
  // mapping, until the writer closes it.
  //
  // Any number of threads may call this at once.
  std::optional<uint64_t> changes();

 private:
  // Reads every pending event; marks the watch untrusted when one says the
  // folder itself is gone.
  void readEvents();
  void distrust();

  const std::string folder_;
  const NameFilter relevant_;
  std::mutex mu_;            // guards the members below
  intptr_t events_ = -1;     // Linux: the inotify descriptor; -1 once untrusted
  uint64_t device_ = 0;      // of the folder watched, to tell it from
  uint64_t inode_ = 0;       // another one made under the same path
  uint64_t changes_ = 0;
};

}  // namespace kestrum
