// A bare TCP connection to the service, for requests no HTTP client would
// send: headers that trickle in, connections left open.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace kestrum::testing {

class RawConnection {
 public:
  explicit RawConnection(int port) {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(socket_);
      socket_ = -1;
    }
  }
  ~RawConnection() {
    if (socket_ >= 0) ::close(socket_);
  }

  bool connected() const { return socket_ >= 0; }

  bool send(std::string_view text) {
    return ::send(socket_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }

  // Reads what arrives within `timeoutMs`; `closed` tells whether the
  // server ended the connection.
  std::string receive(int timeoutMs, bool& closed) {
    std::string got;
    closed = false;
    pollfd entry{socket_, POLLIN, 0};
    while (::poll(&entry, 1, timeoutMs) > 0) {
      char buffer[4096];
      ssize_t n = ::recv(socket_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        closed = true;
        break;
      }
      got.append(buffer, static_cast<size_t>(n));
      timeoutMs = 50;  // the rest of an answer follows at once
    }
    return got;
  }

  // Waits up to `timeoutMs` for the server to close; true when it did.
  bool closedWithin(int timeoutMs) {
    bool closed = false;
    receive(timeoutMs, closed);
    return closed;
  }

 private:
  int socket_ = -1;
};

}  // namespace kestrum::testing
