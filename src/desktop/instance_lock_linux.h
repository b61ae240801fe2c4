// The Linux stand-in for the window's named mutex: one lock file per user,
// held with flock for as long as the window is open. The system drops the
// lock when the process ends, however it ends.
#pragma once

#include <string>

#include "base/error.h"

namespace kestrum {

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Takes the lock: "CS2 Kestrum уже открыт." while another process holds
  // it, the system's error when the file cannot be opened.
  Status take();

 private:
  int fd_ = -1;
};

// $XDG_RUNTIME_DIR/cs2-kestrum.lock (private to the user), else a file named
// after the user's id in the temporary folder.
std::string instanceLockPath();

}  // namespace kestrum
