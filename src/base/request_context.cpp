#include "base/request_context.h"

namespace kestrum {

RequestContext::RequestContext() : cancelled_(std::make_shared<std::atomic<bool>>(false)) {}

RequestContext::RequestContext(std::function<bool()> gone) : RequestContext() {
  gone_ = std::move(gone);
}

RequestContext RequestContext::withTimeout(std::chrono::milliseconds limit) const {
  RequestContext narrowed = *this;
  const Clock::time_point end = Clock::now() + limit;
  if (!narrowed.deadline_ || end < *narrowed.deadline_) narrowed.deadline_ = end;
  return narrowed;
}

void RequestContext::cancel() const { cancelled_->store(true); }

bool RequestContext::done() const {
  if (gone_ && !cancelled_->load() && gone_()) cancelled_->store(true);
  return cancelled_->load() || (deadline_ && Clock::now() >= *deadline_);
}

Error RequestContext::error() const {
  if (cancelled_->load()) return Error(Message::RequestCancelled);
  return Error(Message::TimeLimitReached);
}

}  // namespace kestrum
