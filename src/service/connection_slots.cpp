#include "service/connection_slots.h"

namespace kestrum {

bool ConnectionSlots::admit(SocketHandle socket) {
  std::unique_lock lock(mu_);
  if (closing_) return false;
  if (open_.size() >= capacity_) {
    auto oldest = open_.end();
    // A connection shut down earlier and still leaving also frees a place
    // soon; wait for it rather than refuse.
    bool leaving = false;
    for (auto it = open_.begin(); it != open_.end(); ++it) {
      const Place& place = it->second;
      leaving = leaving || place.shutDown;
      if (place.busy || place.shutDown) continue;
      if (oldest == open_.end() || place.idleSince < oldest->second.idleSince) oldest = it;
    }
    if (!leaving && oldest == open_.end()) return false;
    if (oldest != open_.end()) {
      oldest->second.shutDown = true;
      // Its thread sees the end of the stream at once and gives up its
      // place; an idle connection is in no handler.
      shutdownSocket(oldest->first);
    }
    placeFreed_.wait(lock, [&] { return closing_ || open_.size() < capacity_; });
    if (closing_) return false;
  }
  open_[socket] = Place{.busy = false, .shutDown = false, .idleSince = Clock::now()};
  return true;
}

void ConnectionSlots::idle(SocketHandle socket) {
  std::lock_guard lock(mu_);
  auto it = open_.find(socket);
  if (it == open_.end()) return;
  it->second.busy = false;
  it->second.idleSince = Clock::now();
}

bool ConnectionSlots::busy(SocketHandle socket) {
  std::lock_guard lock(mu_);
  auto it = open_.find(socket);
  if (it == open_.end() || it->second.shutDown) return false;
  it->second.busy = true;
  return true;
}

bool ConnectionSlots::shutDown(SocketHandle socket) {
  std::lock_guard lock(mu_);
  auto it = open_.find(socket);
  return it == open_.end() || it->second.shutDown;
}

void ConnectionSlots::release(SocketHandle socket) {
  std::lock_guard lock(mu_);
  open_.erase(socket);
  placeFreed_.notify_all();
}

void ConnectionSlots::closeAll() {
  std::lock_guard lock(mu_);
  closing_ = true;
  for (auto& [socket, place] : open_) {
    place.shutDown = true;
    shutdownSocket(socket);
  }
  placeFreed_.notify_all();
}

bool ConnectionSlots::closing() {
  std::lock_guard lock(mu_);
  return closing_;
}

void ConnectionSlots::waitUntilNoneLeft() {
  std::unique_lock lock(mu_);
  placeFreed_.wait(lock, [&] { return open_.empty(); });
}

}  // namespace kestrum
