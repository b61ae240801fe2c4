// The processes of an update: the old program hands a handle on itself to
// the update helper, the helper waits for the old program to end, moves
// executables, starts the new version and waits for its ready signal.
// update_process_windows.cpp uses process handles, a named event and
// MoveFileExW; update_process_linux.cpp a pidfd, a named pipe in the staging
// folder and rename(2).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "update/byte_stream.h"

namespace kestrum {

// The ready event's name starts with this, followed by the staging folder's
// own name, "-" and 128 random bits as 32 lower-case hexadecimal digits.
inline constexpr std::string_view kReadyEventPrefix = "Local\\CS2KestrumReady-";

// Starts `program` with `args` and a handle on the calling process that the
// child inherits as its only handle; the handle's number replaces every
// argument equal to kParentHandlePlaceholder. Does not wait for the child.
inline constexpr std::string_view kParentHandlePlaceholder = "\x01parent";
Status startWithParentHandle(const std::string& program, std::vector<std::string> args);

// Waits at most `limit` for the process behind the inherited handle number
// `parent` to end, then closes the handle. True when it ended.
bool waitForParentExit(uint64_t parent, std::chrono::milliseconds limit);

// Starts `program` with `args` without waiting for it.
Status startProcess(const std::string& program, const std::vector<std::string>& args);

// Moves `source` over `target`, replacing it, written through to the disk.
Status replaceUpdateFile(const std::string& source, const std::string& target);

// The staged executable, held open from its check to its move, so that the
// file checked is the file installed. On Windows it is opened without
// sharing write or delete access: no one can change, rename or replace it
// while it is held, and it is moved by its handle. On Linux it is opened
// without following a link, moved by name, and the file at the target
// afterwards must be the very file held (device and inode).
class StagedExecutable : public ByteReader {
 public:
  // Opens the regular file `path` for reading; a link there is refused.
  static Result<std::unique_ptr<StagedExecutable>> open(const std::string& path);
  // Moves the file held over `target`, replacing it. Fails with
  // Message::StagedExecutableSwapped when another file was moved in its place; the
  // target then holds that other file and `targetChanged` is set, for the
  // caller to put the backup back. Other failures leave the target as it was.
  virtual Status moveOver(const std::string& target, bool& targetChanged) = 0;
};

// A claim on a staging folder by the process working in it: the program
// preparing an update, then the helper. The sweep of leftover folders at a
// start removes no claimed folder. The system drops the claim when the
// process ends, however it ends. While it is held the folder itself cannot
// be removed on Windows: release it before cleanUpdateFiles.
class StagingClaim {
 public:
  // Fails when another process holds the claim, or the folder cannot be
  // opened (a link is not followed).
  static Result<std::unique_ptr<StagingClaim>> take(const std::string& folder);
  virtual ~StagingClaim() = default;
};

// The signal by which a freshly installed version tells the helper that its
// window is open. Created before the new version starts and never reset, so
// a signal given before the helper waits is still seen.
class ReadyEvent {
 public:
  // `name` as readyEventName forms it; `stagingDir` is the staging folder.
  // Fails when an event (or pipe) of that name already exists: one that
  // someone else made, perhaps already set, must never count as the signal.
  static Result<std::unique_ptr<ReadyEvent>> create(const std::string& name,
                                                    const std::string& stagingDir);
  virtual ~ReadyEvent() = default;
  // Starts `program` with `args` and waits at most `limit` for the event or
  // for the process to end, whichever comes first. Unless the event came,
  // the process is killed and waited for, and the start fails with
  // Message::UpdateWindowNotOpened. A start failure is returned unchanged.
  virtual Status startAndWaitUntilReady(const std::string& program,
                                        const std::vector<std::string>& args,
                                        std::chrono::milliseconds limit) = 0;
};

// A fresh ready event name for the staging folder `stagingDir`; fails only
// when the system's random source does.
Result<std::string> readyEventName(const std::string& stagingDir);

// Sets the ready event `name` (on Linux the named pipe of that staging
// folder beside the own executable). Failures are ignored: the helper then
// restores the previous version.
void signalReadyEvent(const std::string& name);

}  // namespace kestrum
