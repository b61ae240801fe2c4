// One copy of the program per data folder, in every mode: two copies on one
// folder would each overwrite the other's sessions file and sweep the cache
// under the other's feet. The lock is a file in the data folder itself, so
// that no other user can take its name first; the system drops it when the
// process ends, however it ends. The window takes the named mutex
// "Local\CS2Kestrum" as well on Windows: one window per Windows session.
//
// Both are taken before anything of the data folder is opened.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/error.h"

namespace kestrum {

class InstanceLock {
 public:
  // The lock file's name in the data folder.
  static constexpr char kFileName[] = "cs2-kestrum.lock";

  // Takes the lock of `dataFolder`, which must exist: Message::AlreadyOpen
  // while another process, or another lock in this one, holds it;
  // the system's error when the file cannot be opened, or when it is not a
  // plain file of this user's own (never a link, nor a name someone else
  // made).
  static Result<std::unique_ptr<InstanceLock>> forDataFolder(const std::string& dataFolder);

  // The window's named mutex on Windows: Message::AlreadyOpen while
  // another process in this Windows session holds it, the system's error
  // when it cannot be made. Nothing to take on Linux.
  static Result<std::unique_ptr<InstanceLock>> forWindow();

  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

 private:
  InstanceLock() = default;

  intptr_t file_ = -1;  // the locked file: a descriptor, or a HANDLE's bits
  intptr_t mutex_ = 0;  // Windows: the window's mutex, 0 without one
};

}  // namespace kestrum
