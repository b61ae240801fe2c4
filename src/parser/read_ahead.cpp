#include "parser/read_ahead.h"

#include <utility>

namespace dem {
namespace {

// The reader waits for spares only while it holds none; with the decoder
// waiting too, every batch is spare.
static_assert(kReadAheadWakeSpares >= 1 && kReadAheadWakeSpares <= kReadAheadBatches);

// An empty buffer of the pool's size; one that grew past it (for a large
// command) is replaced, so its memory goes back.
template <class T>
void resetTo(std::vector<T>& v, size_t capacity) {
  v.clear();
  if (v.capacity() > capacity) v = std::vector<T>();
  v.reserve(capacity);
}

}  // namespace

ReadAhead::ReadAhead(DemoFile& file, std::function<bool(uint32_t)> wanted)
    : file_(file), wanted_(std::move(wanted)), spare_(kReadAheadBatches), thread_([this] { read(); }) {}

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
    Batch batch;
    bool more = true;
    while (more) {
      {
        std::unique_lock lock(mu_);
        if (spare_.empty()) {
          readerWaiting_ = true;
          changed_.wait(lock, [&] { return stop_ || spare_.size() >= kReadAheadWakeSpares; });
          readerWaiting_ = false;
        }
        if (stop_) return;
        batch = std::move(spare_.back());
        spare_.pop_back();
      }
      resetTo(batch.entries, kReadAheadBatchCommands);
      resetTo(batch.bytes, kReadAheadBatchBytes);
      while (batch.bytes.size() + kReadAheadBatchRoom <= kReadAheadBatchBytes &&
             batch.entries.size() < kReadAheadBatchCommands) {
        Command cmd;
        auto next = file_.next(cmd, wanted_, &batch.bytes);
        if (!next) {
          error = std::move(next.error());
          more = false;
          break;
        }
        if (!*next) {
          more = false;
          break;
        }
        // Skipped payloads take no bytes; payloads are at most
        // kMaxCommandBytes, so the size fits.
        size_t size = cmd.payload.empty() ? 0 : cmd.payload.size();
        batch.entries.push_back({cmd.type, cmd.tick, static_cast<uint32_t>(size)});
      }
      if (batch.entries.empty()) break;
      bool wake;
      {
        std::lock_guard lock(mu_);
        queue_.push_back(std::move(batch));
        wake = decoderWaiting_;
      }
      if (wake) changed_.notify_all();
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
  if (nextEntry_ == current_.entries.size()) {
    bool wake;
    {
      std::unique_lock lock(mu_);
      if (current_.bytes.capacity() > 0 || current_.entries.capacity() > 0) spare_.push_back(std::move(current_));
      current_ = Batch{};
      nextEntry_ = 0;
      nextOffset_ = 0;
      wake = readerWaiting_ && spare_.size() >= kReadAheadWakeSpares;
      if (queue_.empty() && !finished_) {
        decoderWaiting_ = true;
        if (wake) changed_.notify_all();
        wake = false;
        changed_.wait(lock, [&] { return !queue_.empty() || finished_; });
        decoderWaiting_ = false;
      }
      if (queue_.empty()) {
        if (thrown_) std::rethrow_exception(thrown_);
        if (error_) return kestrum::fail(*error_);
        return false;
      }
      current_ = std::move(queue_.front());
      queue_.pop_front();
    }
    if (wake) changed_.notify_all();
  }
  const Entry& e = current_.entries[nextEntry_++];
  cmd.type = e.type;
  cmd.tick = e.tick;
  cmd.payload = e.size ? std::span<const uint8_t>(current_.bytes.data() + nextOffset_, e.size) : std::span<const uint8_t>();
  nextOffset_ += e.size;
  return true;
}

}  // namespace dem
