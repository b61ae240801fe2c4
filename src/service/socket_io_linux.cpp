#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "service/socket_io.h"

namespace kestrum {

WaitResult waitReadable(SocketHandle socket, int timeoutMs) {
  pollfd entry{socket, POLLIN, 0};
  for (;;) {
    int ready = ::poll(&entry, 1, timeoutMs);
    if (ready > 0) return WaitResult::ready;
    if (ready == 0) return WaitResult::timedOut;
    if (errno != EINTR) return WaitResult::failed;
  }
}

long receiveSome(SocketHandle socket, char* buffer, size_t size) {
  for (;;) {
    ssize_t n = ::recv(socket, buffer, size, 0);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

long sendSome(SocketHandle socket, const char* data, size_t size) {
  for (;;) {
    ssize_t n = ::send(socket, data, size, MSG_NOSIGNAL);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

bool peerHasClosed(SocketHandle socket) {
  if (waitReadable(socket, 0) != WaitResult::ready) return false;
  char byte;
  ssize_t n = ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

void shutdownSocket(SocketHandle socket) { ::shutdown(socket, SHUT_RDWR); }

void closeSocket(SocketHandle socket) { ::close(socket); }

AcceptResult acceptConnection(SocketHandle listener, SocketHandle& accepted) {
  accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (accepted >= 0) return AcceptResult::accepted;
  switch (errno) {
    case EINTR:
    case EAGAIN:
    case ECONNABORTED:
    case EPROTO:
      return AcceptResult::retry;
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
      // Descriptors or memory run short for a moment; a connection that
      // ends frees some. Not a reason to stop serving.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return AcceptResult::retry;
    default:
      return AcceptResult::failed;
  }
}

void sendWithoutDelay(SocketHandle socket) {
  int on = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void widenListenBacklog(SocketHandle socket) { ::listen(socket, SOMAXCONN); }

void socketAddress(SocketHandle socket, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  int rc = peer ? ::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length)
                : ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  ip.clear();
  port = 0;
  if (rc != 0 || address.ss_family != AF_INET) return;
  const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
  char text[INET_ADDRSTRLEN] = {};
  if (::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text) != nullptr) ip = text;
  port = ntohs(v4->sin_port);
}

}  // namespace kestrum
