// Long work that must not slow the program's answers: an analysis runs for
// a second or more on both cores, while a click on a star should come back
// at once. The work runs on a thread of its own at a lower priority, so the
// system gives the request threads the processor first.
#pragma once

#include <exception>
#include <optional>
#include <thread>
#include <type_traits>

namespace kestrum {

// Lowers the calling thread's scheduling priority for the rest of its life
// (below normal on Windows, 10 nice steps on Linux, where an ordinary user
// cannot raise it again). Best effort: a refusal leaves the priority as it was.
void lowerThisThreadPriority();

// Runs `work` on a new lower-priority thread and waits for it: its result,
// or its exception rethrown here. Threads it starts inherit the priority on
// Linux only.
template <class Work>
std::invoke_result_t<Work&> runInBackground(Work&& work) {
  std::optional<std::invoke_result_t<Work&>> result;
  std::exception_ptr thrown;
  std::thread thread([&] {
    lowerThisThreadPriority();
    try {
      result.emplace(work());
    } catch (...) {
      thrown = std::current_exception();
    }
  });
  thread.join();
  if (thrown) std::rethrow_exception(thrown);
  return std::move(*result);
}

}  // namespace kestrum
