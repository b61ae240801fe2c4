// The few socket calls the HTTP server makes itself, per platform
// (socket_io_linux.cpp / socket_io_windows.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrum {

#ifdef _WIN32
using SocketHandle = std::uintptr_t;  // SOCKET
#else
using SocketHandle = int;
#endif

enum class WaitResult { ready, timedOut, failed };

// Waits until `socket` has data (or end of stream) to read; timeoutMs < 0
// waits without limit.
WaitResult waitReadable(SocketHandle socket, int timeoutMs);

// One receive / one send; the count, 0 at the end of the stream, < 0 on
// failure. Sending never raises a signal for a closed peer.
long receiveSome(SocketHandle socket, char* buffer, size_t size);
long sendSome(SocketHandle socket, const char* data, size_t size);

// True when the peer has closed its side (checked without consuming data).
bool peerHasClosed(SocketHandle socket);

// Ends both directions at once: a thread blocked on the socket returns.
void shutdownSocket(SocketHandle socket);
void closeSocket(SocketHandle socket);

enum class AcceptResult { accepted, retry, failed };

// Accepts one connection from `listener` into `accepted`. `retry` for a
// failure that passes (a connection reset before it was accepted, the
// process out of descriptors for a moment), `failed` when the listener
// itself is gone. The new socket is not inherited by child processes.
AcceptResult acceptConnection(SocketHandle listener, SocketHandle& accepted);

// Sends small answers at once instead of waiting to fill a packet.
void sendWithoutDelay(SocketHandle socket);

// Lets the listener queue as many pending connections as the system allows.
void widenListenBacklog(SocketHandle socket);

// The IP address and port of either end, for the server's request record.
void socketAddress(SocketHandle socket, bool peer, std::string& ip, int& port);

}  // namespace kestrum
