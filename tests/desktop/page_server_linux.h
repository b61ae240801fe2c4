// A stand-in for the service's HTTP server: serves one page that, like the
// real one, takes the key from the address's fragment and makes its first
// API call with it; remembers the API calls it receives.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrum::testing {

class PageServer {
 public:
  struct ApiCall {
    std::string path;
    std::string key;  // the X-Kestrum-Key header
  };

  PageServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
    listen(listener_, 16);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~PageServer() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    thread_.join();
    close(listener_);
  }

  std::string address(const std::string& key) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/#" + key;
  }

  // Waits until `count` API calls have arrived (or the time is up) and
  // answers those seen.
  std::vector<ApiCall> waitForCalls(std::size_t count, std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, limit, [&] { return calls_.size() >= count; });
    return calls_;
  }

 private:
  void serve() {
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (stop_) return;
      }
      pollfd ready{listener_, POLLIN, 0};
      if (poll(&ready, 1, 50) <= 0) continue;
      int client = accept(listener_, nullptr, nullptr);
      if (client >= 0) answer(client);
    }
  }

  void answer(int client) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = read(client, buffer, sizeof buffer);
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string path = request.substr(4, request.find(' ', 4) - 4);
    std::string body = "{}", type = "application/json";
    if (path.starts_with("/api/")) {
      std::string key;
      const std::string header = "\r\nX-Kestrum-Key: ";
      if (auto at = request.find(header); at != std::string::npos) {
        at += header.size();
        key = request.substr(at, request.find("\r\n", at) - at);
      }
      std::lock_guard lock(mutex_);
      calls_.push_back({path, key});
      arrived_.notify_all();
    } else {
      type = "text/html";
      body =
          "<!doctype html><title>page</title><script>"
          "fetch('/api/state', {headers: {'X-Kestrum-Key': location.hash.slice(1)}});"
          "</script>";
    }
    const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: " + type +
                                 "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\n\r\n" + body;
    ssize_t ignored = write(client, response.data(), response.size());
    (void)ignored;
    close(client);
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<ApiCall> calls_;
  bool stop_ = false;
};

}  // namespace kestrum::testing
