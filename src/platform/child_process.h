// Running a helper program to its end (FFmpeg for the clip files): its
// output and error streams caught together, a time limit, and a way for
// the caller to stop it early. The child gets no console window on Windows
// and reads nothing: its standard input is the null device.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace kestrum {

struct ChildRun {
  std::string program;  // a path, or on Linux a bare name looked up in PATH
  std::vector<std::string> args;
  std::chrono::milliseconds timeLimit{60000};
  // Asked about every 50 ms or so; true ends the child at once. Empty: never.
  std::function<bool()> stopped;
};

struct ChildOutcome {
  int exitCode = -1;       // the child's, -1 when it was ended
  bool timedOut = false;   // ended at the time limit
  bool stopped = false;    // ended because `stopped` said so
  std::string output;      // the end of what it wrote (kChildOutputKept bytes at most)
};

inline constexpr size_t kChildOutputKept = 16384;

// Starts the program and waits for it. Fails only when it cannot be
// started; how it ended is in the outcome.
Result<ChildOutcome> runChild(const ChildRun& run);

// Appends `size` bytes of a child's output to `output`, keeping only its
// last kChildOutputKept bytes.
void keepChildOutput(std::string& output, const char* data, size_t size);

// The last `count` non-empty lines of a child's output, joined by line
// feeds: enough of FFmpeg's report to say what went wrong.
std::string lastLines(std::string_view output, size_t count);

}  // namespace kestrum
