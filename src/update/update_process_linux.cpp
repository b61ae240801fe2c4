#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "base/path_rules.h"
#include "update/update_files.h"
#include "update/update_process.h"

namespace kestrum {
namespace {

// The ready "event" is a named pipe of this name in the staging folder.
constexpr const char* readyPipeName = "ready-event";

Error systemError(std::string_view op, const std::string& path, int err = errno) {
  return Error::system(op, path, std::error_code(err, std::generic_category()));
}

int openPidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// fork + exec with the child's errno of a failed exec reported back through
// a pipe closed on exec. `keepFd`, when not -1, is the one descriptor the
// child inherits besides the standard three.
Result<pid_t> spawn(const std::string& program, const std::vector<std::string>& args, int keepFd) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return fail(systemError("start", program));
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int err = errno;
    ::close(report[0]);
    ::close(report[1]);
    return fail(systemError("start", program, err));
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    if (keepFd >= 0) ::fcntl(keepFd, F_SETFD, 0);
    ::execv(program.c_str(), argv.data());
    const int err = errno;
    (void)!::write(report[1], &err, sizeof err);
    ::_exit(127);
  }
  ::close(report[1]);
  int childErr = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &childErr, sizeof childErr);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n == sizeof childErr) {
    ::waitpid(pid, nullptr, 0);
    return fail(systemError("start", program, childErr));
  }
  return pid;
}

class PipeReadyEvent final : public ReadyEvent {
 public:
  PipeReadyEvent(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~PipeReadyEvent() override {
    ::close(fd_);
    ::unlink(path_.c_str());
  }

  Status startAndWaitUntilReady(const std::string& program, const std::vector<std::string>& args,
                                std::chrono::milliseconds limit) override {
    KESTRUM_TRY_ASSIGN(const pid_t pid, spawn(program, args, -1));
    const int process = openPidfd(pid);
    bool ready = false;
    if (process >= 0) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {process, POLLIN, 0}};
      const auto end = std::chrono::steady_clock::now() + limit;
      for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        const int n = ::poll(fds, 2, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        // The event first, as a wait on both would see it.
        ready = n > 0 && (fds[0].revents & POLLIN) != 0;
        break;
      }
    }
    if (ready) {
      ::close(process);
      return {};
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    if (process >= 0) ::close(process);
    return fail(Message::UpdateWindowNotOpened);
  }

 private:
  std::string path_;
  int fd_;
};

void syncFolderOf(const std::string& path) {
  const std::string folder = parentFolder(path);
  if (const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

bool hasNul(const std::string& path) { return path.find('\0') != std::string::npos; }

class HeldExecutable final : public StagedExecutable {
 public:
  HeldExecutable(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~HeldExecutable() override { ::close(fd_); }

  Result<size_t> read(std::span<char> buffer) override {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
      if (n >= 0) return static_cast<size_t>(n);
      if (errno != EINTR) return fail(systemError("read", path_));
    }
  }

  Status moveOver(const std::string& target, bool& targetChanged) override {
    targetChanged = false;
    if (hasNul(target)) return fail(systemError("move", path_, EINVAL));
    if (::rename(path_.c_str(), target.c_str()) != 0) return fail(systemError("move", path_));
    syncFolderOf(target);
    // A name cannot be held on Linux: whoever can write the staging folder
    // could have put another file under it after the check.
    struct stat held {}, moved {};
    if (::fstat(fd_, &held) != 0 || ::lstat(target.c_str(), &moved) != 0 ||
        held.st_dev != moved.st_dev || held.st_ino != moved.st_ino) {
      targetChanged = true;
      return fail(Message::StagedExecutableSwapped);
    }
    return {};
  }

 private:
  std::string path_;
  int fd_;
};

class FolderClaim final : public StagingClaim {
 public:
  explicit FolderClaim(int fd) : fd_(fd) {}
  // Closing the descriptor drops the lock.
  ~FolderClaim() override { ::close(fd_); }

 private:
  int fd_;
};

}  // namespace

Result<std::unique_ptr<StagedExecutable>> StagedExecutable::open(const std::string& path) {
  if (hasNul(path)) return fail(systemError("open", path, EINVAL));
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(systemError("open", path));
  struct stat info {};
  const int err = ::fstat(fd, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : EINVAL;
  if (err != 0) {
    ::close(fd);
    return fail(systemError("open", path, err));
  }
  return std::unique_ptr<StagedExecutable>(new HeldExecutable(path, fd));
}

Result<std::unique_ptr<StagingClaim>> StagingClaim::take(const std::string& folder) {
  if (hasNul(folder)) return fail(systemError("open", folder, EINVAL));
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return fail(systemError("open", folder));
  // flock belongs to the open folder, not to the process: a helper started
  // later takes its own once the preparing program has let go.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    return fail(systemError("lock", folder, err));
  }
  return std::unique_ptr<StagingClaim>(new FolderClaim(fd));
}

Status startWithParentHandle(const std::string& program, std::vector<std::string> args) {
  // A pidfd of our own process: it becomes readable when we have exited.
  const int self = openPidfd(::getpid());
  if (self < 0) return fail(systemError("open the own process", program));
  for (std::string& a : args) {
    if (a == kParentHandlePlaceholder) a = std::to_string(self);
  }
  Result<pid_t> child = spawn(program, args, self);
  ::close(self);
  if (!child) return fail(child.error());
  return {};
}

bool waitForParentExit(uint64_t parent, std::chrono::milliseconds limit) {
  if (parent > INT32_MAX) return false;
  const int fd = static_cast<int>(parent);
  pollfd p{fd, POLLIN, 0};
  const auto end = std::chrono::steady_clock::now() + limit;
  bool ended = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    const int n = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
    if (n < 0 && errno == EINTR) continue;
    ended = n == 1 && (p.revents & POLLIN) != 0;
    break;
  }
  ::close(fd);
  return ended;
}

Status startProcess(const std::string& program, const std::vector<std::string>& args) {
  KESTRUM_TRY(spawn(program, args, -1));
  return {};
}

Status replaceUpdateFile(const std::string& source, const std::string& target) {
  if (source.find('\0') != std::string::npos || target.find('\0') != std::string::npos) {
    return fail(systemError("move", source, EINVAL));
  }
  if (::rename(source.c_str(), target.c_str()) != 0) return fail(systemError("move", source));
  // The rename reaches the disk with its folder.
  syncFolderOf(target);
  return {};
}

Result<std::unique_ptr<ReadyEvent>> ReadyEvent::create(const std::string& name,
                                                       const std::string& stagingDir) {
  (void)name;
  const std::string path = joinPath(stagingDir, readyPipeName);
  if (::mkfifo(path.c_str(), 0600) != 0) return fail(systemError("create", path));
  // Opened for reading and writing: never blocks, and never reports the end
  // of a writer, so only data wakes the wait.
  const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    ::unlink(path.c_str());
    return fail(systemError("open", path, err));
  }
  return std::unique_ptr<ReadyEvent>(new PipeReadyEvent(path, fd));
}

void signalReadyEvent(const std::string& name) {
  // The name holds the staging folder's own name and, after a "-", 32 random
  // digits (a helper of an older version gives the folder's name alone); the
  // pipe lives in that folder beside the executable.
  std::string staging = name.substr(kReadyEventPrefix.size());
  if (const size_t dash = staging.rfind('-'); dash != std::string::npos && staging.size() - dash == 33) {
    staging.resize(dash);
  }
  if (!staging.starts_with(kStagingPrefix) || staging.find('/') != std::string::npos) return;
  const Result<std::string> self = ownExecutablePath();
  if (!self) return;
  const std::string path = joinPath(joinPath(parentFolder(*self), staging), readyPipeName);
  // Non-blocking: without a reader (no helper waits) the open fails at once.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode)) (void)!::write(fd, "1", 1);
  ::close(fd);
}

}  // namespace kestrum
