// Game events (CMsgSource1LegacyGameEvent): the descriptor list that names
// each event id and its keys, and the decoding of the few events the parser
// reports. Keys are positional; their names come from the descriptor.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

namespace dem {

enum class GameEventKind : uint8_t {
  Other,
  PlayerDeath,
  PlayerDisconnect,
  RoundStart,
  RoundEnd,
  RoundFreezeEnd,
};

// The keys the parser reads, whatever event they belong to.
enum class EventKey : uint8_t {
  Other, UserId, UserIdPawn, Attacker, AttackerPawn, Weapon, Headshot, Winner, Reason,
  Penetrated, NoScope, ThroughSmoke, AttackerBlind, AttackerInAir, Distance,
};

struct DecodedEvent {
  GameEventKind kind = GameEventKind::Other;
  int64_t userId = -1;        // player slot keys; -1 when absent
  int64_t userIdPawn = -1;
  int64_t attacker = -1;
  int64_t attackerPawn = -1;
  bool hasWeapon = false;
  std::string weapon;
  bool headshot = false;
  // Kill context; a descriptor without the key leaves the default.
  int64_t penetrated = 0;
  bool noScope = false;
  bool throughSmoke = false;
  bool attackerBlind = false;
  bool attackerInAir = false;
  float distance = 0;
  int64_t winner = 0;
  int64_t reason = 0;
};

class GameEventList {
 public:
  // Reads CMsgSource1LegacyGameEventList; replaces earlier descriptors.
  kestrum::Status readDescriptors(std::span<const uint8_t> message);
  // Decodes CMsgSource1LegacyGameEvent. Events the parser does not report,
  // and events without a descriptor, give kind Other.
  kestrum::Status decode(std::span<const uint8_t> message, DecodedEvent& out) const;
  size_t size() const { return descriptors_.size(); }
  // Name of an event id, "" when unknown (the dump tool counts events).
  std::string_view name(int32_t id) const;

 private:
  struct Descriptor {
    std::string name;
    GameEventKind kind = GameEventKind::Other;
    std::vector<EventKey> keys;
  };
  std::vector<Descriptor> descriptors_;  // by event id
};

}  // namespace dem
