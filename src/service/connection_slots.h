// The server's open connections, a fixed number at most, each either idle
// (waiting for the first byte of its next request) or busy (reading a
// request or in its handler). One thread serves each connection, so the
// cap is also the number of connection threads: clients that connect and
// go quiet can hold no more than that, and a new connection takes the place
// of the one idle longest instead of waiting behind them.
//
// Safe for concurrent use: the accepting thread calls admit(), each
// connection's thread the rest for its own socket; closeAll() may come
// from any thread at any time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>

#include "service/socket_io.h"

namespace kestrum {

class ConnectionSlots {
 public:
  explicit ConnectionSlots(size_t capacity) : capacity_(capacity) {}

  // Takes a place for a connection just accepted; it starts idle. When
  // every place is taken, the connection idle longest is shut down and this
  // waits until its thread has given up its place. False, with nothing
  // taken, when none is idle or closing has begun: the caller closes
  // `socket` unserved.
  bool admit(SocketHandle socket);

  // The connection's thread goes back to waiting for a request.
  void idle(SocketHandle socket);
  // A request has begun on the connection. False when the connection was
  // shut down to make room or by closeAll() (its thread then ends without
  // serving what may be buffered).
  bool busy(SocketHandle socket);
  // Whether the connection was shut down to make room or by closeAll().
  bool shutDown(SocketHandle socket);
  // Gives the place up; the connection's thread calls it last, once it no
  // longer touches the socket.
  void release(SocketHandle socket);

  // Shuts every open connection down and refuses every later admit().
  void closeAll();
  bool closing();

  // Waits until every place has been given up.
  void waitUntilNoneLeft();

 private:
  using Clock = std::chrono::steady_clock;

  struct Place {
    bool busy = false;
    bool shutDown = false;         // by eviction or closeAll()
    Clock::time_point idleSince{};  // while not busy
  };

  const size_t capacity_;
  std::mutex mu_;
  std::condition_variable placeFreed_;  // a release(): room, or none left
  std::map<SocketHandle, Place> open_;
  bool closing_ = false;
};

}  // namespace kestrum
