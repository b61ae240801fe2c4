// The built program run with -serve as a child process: its first output
// line, then requests to it, then the end of the process.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace kestrum::testing {

class ServeProcess {
 public:
  ServeProcess(const std::string& program, const std::vector<std::string>& args) {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    out_ = out[0];
  }
  ~ServeProcess() {
    stop();
    if (out_ >= 0) ::close(out_);
  }

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // What the program wrote to standard output within `timeoutMs`, stopping
  // early after `stopAfterLine` line feeds (0: read until the time is up).
  std::string output(int timeoutMs, int stopAfterLine = 0) {
    pollfd entry{out_, POLLIN, 0};
    while (::poll(&entry, 1, timeoutMs) > 0) {
      char buffer[1024];
      ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n <= 0) break;
      got_.append(buffer, static_cast<size_t>(n));
      if (stopAfterLine > 0 && std::count(got_.begin(), got_.end(), '\n') >= stopAfterLine) break;
    }
    return got_;
  }

  // Ends the process as the user would from outside.
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string got_;
};

}  // namespace kestrum::testing
