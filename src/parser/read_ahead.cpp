#include "parser/read_ahead.h"

#include <utility>

namespace dem {

ReadAhead::ReadAhead(DemoFile& file, std::function<bool(uint32_t)> wanted)
    : file_(file), wanted_(std::move(wanted)), thread_([this] { read(); }) {}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ReadAhead::read() {
  std::optional<kestrum::Error> error;
  std::exception_ptr thrown;
  try {
    for (;;) {
      Item item;
      {
        std::unique_lock lock(mu_);
        changed_.wait(lock, [&] { return stop_ || queue_.size() < kReadAheadDepth; });
        if (stop_) return;
        if (!spare_.empty()) {
          item.buffer = std::move(spare_.back());
          spare_.pop_back();
        }
      }
      auto more = file_.next(item.cmd, wanted_, &item.buffer);
      if (!more) {
        error = std::move(more.error());
        break;
      }
      if (!*more) break;
      {
        std::lock_guard lock(mu_);
        queue_.push_back(std::move(item));  // moving a vector keeps cmd.payload's bytes in place
      }
      changed_.notify_all();
    }
  } catch (...) {
    thrown = std::current_exception();
  }
  {
    std::lock_guard lock(mu_);
    finished_ = true;
    error_ = std::move(error);
    thrown_ = thrown;
  }
  changed_.notify_all();
}

kestrum::Result<bool> ReadAhead::next(Command& cmd) {
  {
    std::unique_lock lock(mu_);
    if (current_.buffer.capacity() > 0) spare_.push_back(std::move(current_.buffer));
    changed_.wait(lock, [&] { return !queue_.empty() || finished_; });
    if (queue_.empty()) {
      if (thrown_) std::rethrow_exception(thrown_);
      if (error_) return kestrum::fail(*error_);
      return false;
    }
    current_ = std::move(queue_.front());
    queue_.pop_front();
  }
  changed_.notify_all();
  cmd = current_.cmd;
  return true;
}

}  // namespace dem
