// What the installation tests share with their stand-in programs, and the
// platform's way of running the update helper beside a stand-in "old
// program" (install_run_linux.cpp, install_run_windows.cpp).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::testing {

// Appended to a copy of the stand-in that plays the version being replaced.
inline constexpr std::string_view kPreviousVersionMark = "\nkestrum-previous-version\n";

struct HelperRun {
  int exitCode = -1;
  std::chrono::steady_clock::duration took{};
};

// Runs `helper` with `args` and waits for it. When `oldProgramLifetime` is
// set, the stand-in `standIn` first runs as the old program for that long,
// and the helper inherits a handle on it whose number replaces the argument
// "{parent}".
HelperRun runHelperProcess(const std::string& helper, std::vector<std::string> args,
                           const std::string& standIn,
                           std::optional<std::chrono::milliseconds> oldProgramLifetime);

// Sets an environment variable for the child processes started later.
void setTestEnvironment(const std::string& name, const std::string& value);

// What the inherited handle number `handle` refers to, as the stand-in
// notes it: "process" for a handle on a live process, something else
// otherwise.
std::string describeInheritedHandle(std::uint64_t handle);

}  // namespace kestrum::testing
