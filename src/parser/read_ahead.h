// Reads and decompresses a demo's commands on a thread of its own, ahead of
// the decoder, so that on two cores one demo takes about its decode time
// alone. Commands travel in batches (most are a few hundred bytes, and a
// hand-over per command would cost more than reading it). A fixed pool of
// kReadAheadBatches buffers circulates between the two threads: one being
// decoded, the others queued or being filled. The reader decompresses
// straight into them, so memory stays about 100 KB whatever the file's
// length; a buffer that grew for one large command (the sign-on's send
// tables) is given back once it returns, so that size is not kept. Smaller
// or fewer batches cost hand-overs; larger ones cost memory for nothing,
// since the reader outpaces the decoder.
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

inline constexpr size_t kReadAheadBatches = 3;
inline constexpr size_t kReadAheadBatchBytes = 32 << 10;
inline constexpr size_t kReadAheadBatchCommands = 512;
// A batch is closed once less than this is left of its buffer, so that the
// next command rarely makes the buffer grow.
inline constexpr size_t kReadAheadBatchRoom = 4 << 10;
// A reader with no batch to fill sleeps until this many are free, and then
// fills them in one go: a wake-up per batch cost more CPU than the reading.
inline constexpr size_t kReadAheadWakeSpares = 2;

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
  // Consecutive commands; their payloads follow each other in `bytes`
  // (which may move while the batch fills), each `size` long.
  struct Entry {
    uint32_t type = 0;
    uint32_t tick = 0;
    uint32_t size = 0;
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
  std::deque<Batch> queue_;                  // filled, for the decoder
  std::vector<Batch> spare_;                 // empty, for the reader
  bool finished_ = false;                    // the reader queued its last item
  bool stop_ = false;                        // the decoder is gone; the reader must not wait
  bool readerWaiting_ = false;               // each side is woken only when it waits
  bool decoderWaiting_ = false;
  std::optional<kestrum::Error> error_;      // where the file failed, after the queued items
  std::exception_ptr thrown_;
  Batch current_;                            // the batch next() hands out, decoder's only
  size_t nextEntry_ = 0;
  size_t nextOffset_ = 0;                    // where that entry's payload starts
  std::thread thread_;                       // last: starts once the rest exists
};

}  // namespace dem
