#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <thread>

#include "service/socket_io.h"

namespace kestrum {

WaitResult waitReadable(SocketHandle socket, int timeoutMs) {
  WSAPOLLFD entry{};
  entry.fd = static_cast<SOCKET>(socket);
  entry.events = POLLRDNORM;
  int ready = ::WSAPoll(&entry, 1, timeoutMs);
  if (ready > 0) return WaitResult::ready;
  if (ready == 0) return WaitResult::timedOut;
  return WaitResult::failed;
}

long receiveSome(SocketHandle socket, char* buffer, size_t size) {
  int n = ::recv(static_cast<SOCKET>(socket), buffer, static_cast<int>(size > 0x7fffffff ? 0x7fffffff : size), 0);
  return n == SOCKET_ERROR ? -1 : n;
}

long sendSome(SocketHandle socket, const char* data, size_t size) {
  int n = ::send(static_cast<SOCKET>(socket), data, static_cast<int>(size > 0x7fffffff ? 0x7fffffff : size), 0);
  return n == SOCKET_ERROR ? -1 : n;
}

bool peerHasClosed(SocketHandle socket) {
  if (waitReadable(socket, 0) != WaitResult::ready) return false;
  char byte;
  int n = ::recv(static_cast<SOCKET>(socket), &byte, 1, MSG_PEEK);
  return n == 0 || n == SOCKET_ERROR;
}

void shutdownSocket(SocketHandle socket) { ::shutdown(static_cast<SOCKET>(socket), SD_BOTH); }

void closeSocket(SocketHandle socket) { ::closesocket(static_cast<SOCKET>(socket)); }

AcceptResult acceptConnection(SocketHandle listener, SocketHandle& accepted) {
  const SOCKET socket = ::accept(static_cast<SOCKET>(listener), nullptr, nullptr);
  if (socket != INVALID_SOCKET) {
    // Winsock sockets are inheritable when made; the update helper is
    // started with handle inheritance on.
    ::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
    accepted = static_cast<SocketHandle>(socket);
    return AcceptResult::accepted;
  }
  switch (::WSAGetLastError()) {
    case WSAEINTR:
    case WSAEWOULDBLOCK:
    case WSAECONNRESET:
      return AcceptResult::retry;
    case WSAEMFILE:
    case WSAENOBUFS:
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return AcceptResult::retry;
    default:
      return AcceptResult::failed;
  }
}

void sendWithoutDelay(SocketHandle socket) {
  BOOL on = TRUE;
  ::setsockopt(static_cast<SOCKET>(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
               sizeof on);
}

void widenListenBacklog(SocketHandle socket) { ::listen(static_cast<SOCKET>(socket), SOMAXCONN); }

void socketAddress(SocketHandle socket, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  int length = sizeof address;
  int rc = peer ? ::getpeername(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&address), &length)
                : ::getsockname(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&address), &length);
  ip.clear();
  port = 0;
  if (rc != 0 || address.ss_family != AF_INET) return;
  const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
  char text[INET_ADDRSTRLEN] = {};
  if (::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text) != nullptr) ip = text;
  port = ntohs(v4->sin_port);
}

}  // namespace kestrum
