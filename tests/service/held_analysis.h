// An analysis that keeps a request in flight: the demo "slow.dem" holds its
// analysis slot until released, or until `limit` has passed, so that a test
// that waits in vain still ends. Every other demo is analysed at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "running_service.h"

namespace kestrum::testing {

class HeldAnalysis {
 public:
  explicit HeldAnalysis(std::chrono::milliseconds limit) : limit_(limit) {}

  Result<Demo> operator()(const Source& source) {
    if (source.Name == "slow.dem") {
      std::unique_lock lock(mu_);
      held_ = true;
      changed_.notify_all();
      changed_.wait_for(lock, limit_, [&] { return released_; });
    }
    return fakeAnalysis(source);
  }

  void waitUntilHeld() {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [&] { return held_; });
  }

  void release() {
    std::lock_guard lock(mu_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  const std::chrono::milliseconds limit_;
  std::mutex mu_;
  std::condition_variable changed_;
  bool held_ = false;
  bool released_ = false;
};

}  // namespace kestrum::testing
