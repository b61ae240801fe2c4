#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/child_process.h"

extern char** environ;

namespace kestrum {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPollMs = 50;

}  // namespace

Result<ChildOutcome> runChild(const ChildRun& run) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
    return fail(Error::system("start", run.program, {errno, std::generic_category()}));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(run.program.c_str()));
  for (const std::string& arg : run.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = run.program.find('/') == std::string::npos
                          ? posix_spawnp(&pid, run.program.c_str(), &actions, nullptr, argv.data(), environ)
                          : posix_spawn(&pid, run.program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(pipeEnds[0]);
    return fail(Error::system("start", run.program, {spawned, std::generic_category()}));
  }

  // Never blocks: a grandchild may hold the pipe open after the child ended.
  ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
  ChildOutcome outcome;
  const Clock::time_point deadline = Clock::now() + run.timeLimit;
  bool open = true;
  int status = 0;
  bool exited = false;
  while (!exited) {
    if (open) {
      pollfd reader{pipeEnds[0], POLLIN, 0};
      if (::poll(&reader, 1, kPollMs) > 0) {
        char buffer[4096];
        const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (got > 0) keepChildOutput(outcome.output, buffer, static_cast<size_t>(got));
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) open = false;
      }
    } else {
      ::usleep(kPollMs * 1000);
    }
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      break;
    }
    const bool stop = run.stopped && run.stopped();
    if (stop || Clock::now() >= deadline) {
      outcome.stopped = stop;
      outcome.timedOut = !stop;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ::close(pipeEnds[0]);
      return outcome;
    }
  }
  // What it wrote just before it ended.
  for (char buffer[4096];;) {
    const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    keepChildOutput(outcome.output, buffer, static_cast<size_t>(got));
  }
  ::close(pipeEnds[0]);
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

}  // namespace kestrum
