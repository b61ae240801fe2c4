#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "update_stand_in.h"

extern char** environ;

namespace kestrum::testing {

HelperRun runHelperProcess(const std::string& helper, std::vector<std::string> args,
                           const std::string& standIn,
                           std::optional<std::chrono::milliseconds> oldProgramLifetime) {
  pid_t old = -1;
  int pidfd = -1;
  std::string parent = "0";
  if (oldProgramLifetime) {
    const std::string ms = std::to_string(oldProgramLifetime->count());
    const char* oldArgs[] = {standIn.c_str(), "-sleep", ms.c_str(), nullptr};
    posix_spawn(&old, standIn.c_str(), nullptr, nullptr, const_cast<char**>(oldArgs), environ);
    pidfd = static_cast<int>(syscall(SYS_pidfd_open, old, 0));
    fcntl(pidfd, F_SETFD, 0);  // inherited by the helper
    parent = std::to_string(pidfd);
  }
  std::vector<char*> argv{const_cast<char*>(helper.c_str())};
  for (std::string& a : args) {
    if (a == "{parent}") a = parent;
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  HelperRun run;
  pid_t pid = -1;
  if (posix_spawn(&pid, helper.c_str(), nullptr, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  run.took = std::chrono::steady_clock::now() - start;
  if (pidfd >= 0) close(pidfd);
  if (old > 0) {
    kill(old, SIGKILL);
    waitpid(old, nullptr, 0);
  }
  return run;
}

void setTestEnvironment(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
}

std::string describeInheritedHandle(std::uint64_t handle) {
  char target[256] = {};
  const std::string link = "/proc/self/fd/" + std::to_string(handle);
  if (readlink(link.c_str(), target, sizeof target - 1) < 0) return "nothing";
  return std::string(target) == "anon_inode:[pidfd]" ? "process" : target;
}

}  // namespace kestrum::testing
