// The few socket calls the HTTP server makes itself, per platform
// (socket_io_linux.cpp / socket_io_windows.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrum {

#ifdef _WIN32
using socketHandle = std::uintptr_t;  // SOCKET
#else
using socketHandle = int;
#endif

enum class waitResult { ready, timedOut, failed };

// Waits until `socket` has data (or end of stream) to read; timeoutMs < 0
// waits without limit.
waitResult waitReadable(socketHandle socket, int timeoutMs);

// One receive / one send; the count, 0 at the end of the stream, < 0 on
// failure. Sending never raises a signal for a closed peer.
long receiveSome(socketHandle socket, char* buffer, size_t size);
long sendSome(socketHandle socket, const char* data, size_t size);

// True when the peer has closed its side (checked without consuming data).
bool peerHasClosed(socketHandle socket);

// Ends both directions at once: a thread blocked on the socket returns.
void shutdownSocket(socketHandle socket);
void closeSocket(socketHandle socket);

enum class acceptResult { accepted, retry, failed };

// Accepts one connection from `listener` into `accepted`. `retry` for a
// failure that passes (a connection reset before it was accepted, the
// process out of descriptors for a moment), `failed` when the listener
// itself is gone. The new socket is not inherited by child processes.
acceptResult acceptConnection(socketHandle listener, socketHandle& accepted);

// Sends small answers at once instead of waiting to fill a packet.
void sendWithoutDelay(socketHandle socket);

// Lets the listener queue as many pending connections as the system allows.
void widenListenBacklog(socketHandle socket);

// The IP address and port of either end, for the server's request record.
void socketAddress(socketHandle socket, bool peer, std::string& ip, int& port);

}  // namespace kestrum
