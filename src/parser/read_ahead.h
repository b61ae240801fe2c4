// Reads and decompresses a demo's commands on a thread of its own, ahead of
// the decoder, so that on two cores one demo takes about its decode time
// alone. Commands travel in batches (most are a few hundred bytes, and a
// hand-over per command would cost more than reading it); the queue holds
// at most kReadAheadDepth batches of at most kReadAheadBatchBytes (or one
// larger command) and their buffers are reused, so memory stays bounded by
// a few batches, never by the file.
//
// Threading: next() is called from one thread only (the decoder's). The
// reading thread touches nothing but the DemoFile and the queue; `mu_`
// guards the queue and is never held while reading or decompressing.
// Destroying the object (also while a handler's exception unwinds) stops
// the reading thread and waits for it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/error.h"
#include "parser/demo_file.h"

namespace dem {

inline constexpr size_t kReadAheadDepth = 2;
inline constexpr size_t kReadAheadBatchBytes = 64 << 10;
inline constexpr size_t kReadAheadBatchCommands = 1024;

class ReadAhead {
 public:
  // Starts reading `file` (opened, magic checked), skipping the payloads of
  // commands `wanted` rejects. `file` must outlive this object and is used
  // by nothing else meanwhile.
  ReadAhead(DemoFile& file, std::function<bool(uint32_t)> wanted);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next command, exactly as DemoFile::next would give it: false at the
  // end, the file's error where it has one (after every command before it).
  // The payload stays valid until the next call. Rethrows std::bad_alloc
  // from the reading thread.
  kestrum::Result<bool> next(Command& cmd);

 private:
  // Consecutive commands; payloads are kept as offsets into `bytes`, which
  // may move while the batch fills.
  struct Entry {
    uint32_t type = 0;
    uint32_t tick = 0;
    size_t offset = 0;
    size_t size = 0;
  };
  struct Batch {
    std::vector<Entry> entries;
    std::vector<uint8_t> bytes;
  };
  void read();

  DemoFile& file_;
  const std::function<bool(uint32_t)> wanted_;
  std::mutex mu_;
  std::condition_variable changed_;  // an item was queued or taken, or the reader finished or must stop
  std::deque<Batch> queue_;
  std::vector<Batch> spare_;                 // batches the decoder is done with, for the reader to reuse
  bool finished_ = false;                    // the reader queued its last item
  bool stop_ = false;                        // the decoder is gone; the reader must not wait
  std::optional<kestrum::Error> error_;      // where the file failed, after the queued items
  std::exception_ptr thrown_;
  Batch current_;                            // the batch next() hands out, decoder's only
  size_t nextEntry_ = 0;
  std::thread thread_;                       // last: starts once the rest exists
};

}  // namespace dem
