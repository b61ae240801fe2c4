// A private Xvfb for tests that need an X display; DISPLAY points at it for
// the test process and the programs it starts, and goes back afterwards.
// -noreset: a server that resets when its last client leaves tries to write
// -displayfd again, fails and ends.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kestrum::testing {

class PrivateDisplay {
 public:
  PrivateDisplay() {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(pipeFds[0]);
      const std::string fd = std::to_string(pipeFds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipeFds[1]);
    char buffer[16] = {};
    ssize_t n = pid_ > 0 ? read(pipeFds[0], buffer, sizeof buffer - 1) : -1;
    close(pipeFds[0]);
    if (n <= 0) return;
    display_ = ":" + std::string(buffer, static_cast<std::size_t>(n) - (buffer[n - 1] == '\n'));
    if (const char* old = std::getenv("DISPLAY")) previous_ = old;
    setenv("DISPLAY", display_.c_str(), 1);
  }
  ~PrivateDisplay() {
    if (previous_.empty()) unsetenv("DISPLAY");
    else setenv("DISPLAY", previous_.c_str(), 1);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  // Empty when Xvfb could not be started.
  const std::string& name() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string previous_;
};

}  // namespace kestrum::testing
