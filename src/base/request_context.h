// The life of one API request: it can be cancelled (the page went away, the
// request ended) and can carry a time limit. Copies share the cancellation;
// withTimeout narrows the limit.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "base/error.h"

namespace kestrum {

class RequestContext {
 public:
  using Clock = std::chrono::steady_clock;

  // A context without a time limit that ends only when cancelled.
  RequestContext();
  // The same, also ended once `gone` answers true (say, the client of an
  // HTTP request has gone away). `gone` is asked from any thread.
  explicit RequestContext(std::function<bool()> gone);

  // This context with a time limit `limit` from now (or its own, if that
  // comes first). Cancelling either cancels both.
  RequestContext withTimeout(std::chrono::milliseconds limit) const;

  // Ends this context and every copy and narrowing of it. Any thread.
  void cancel() const;

  // True once cancelled or past the time limit.
  bool done() const;
  // Why the context ended: Message::TimeLimitReached or Message::RequestCancelled.
  Error error() const;
  std::optional<Clock::time_point> deadline() const { return deadline_; }

 private:
  std::shared_ptr<std::atomic<bool>> cancelled_;
  std::function<bool()> gone_;
  std::optional<Clock::time_point> deadline_;
};

}  // namespace kestrum
