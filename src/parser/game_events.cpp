#include "parser/game_events.h"

#include "parser/message_ids.h"
#include "parser/proto_reader.h"

namespace dem {

using kestrum::fail;

namespace {

constexpr int32_t kMaxEventId = 1 << 16;

GameEventKind kindOf(std::string_view name) {
  if (name == "player_death") return GameEventKind::PlayerDeath;
  if (name == "player_disconnect") return GameEventKind::PlayerDisconnect;
  if (name == "round_start") return GameEventKind::RoundStart;
  if (name == "round_end") return GameEventKind::RoundEnd;
  if (name == "round_freeze_end") return GameEventKind::RoundFreezeEnd;
  return GameEventKind::Other;
}

EventKey keyOf(std::string_view name) {
  if (name == "userid") return EventKey::UserId;
  if (name == "userid_pawn") return EventKey::UserIdPawn;
  if (name == "attacker") return EventKey::Attacker;
  if (name == "attacker_pawn") return EventKey::AttackerPawn;
  if (name == "weapon") return EventKey::Weapon;
  if (name == "headshot") return EventKey::Headshot;
  if (name == "penetrated") return EventKey::Penetrated;
  if (name == "noscope") return EventKey::NoScope;
  if (name == "thrusmoke") return EventKey::ThroughSmoke;
  if (name == "attackerblind") return EventKey::AttackerBlind;
  if (name == "attackerinair") return EventKey::AttackerInAir;
  if (name == "distance") return EventKey::Distance;
  if (name == "winner") return EventKey::Winner;
  if (name == "reason") return EventKey::Reason;
  return EventKey::Other;
}

}  // namespace

std::string_view GameEventList::name(int32_t id) const {
  if (id < 0 || id >= static_cast<int32_t>(descriptors_.size())) return "";
  return descriptors_[static_cast<size_t>(id)].name;
}

kestrum::Status GameEventList::readDescriptors(std::span<const uint8_t> message) {
  descriptors_.clear();
  ProtoReader m(message);
  while (m.next()) {
    if (m.field() != 1) continue;
    ProtoReader d = m.message();
    int32_t id = -1;
    Descriptor desc;
    while (d.next()) {
      if (d.field() == 1) id = d.i32();
      if (d.field() == 2) desc.name = std::string(d.str());
      if (d.field() == 3) {
        ProtoReader k = d.message();
        std::string_view keyName;
        while (k.next())
          if (k.field() == 2) keyName = k.str();
        if (k.error()) return fail("corrupt game event list");
        desc.keys.push_back(keyOf(keyName));
      }
    }
    if (d.error() || id < 0 || id >= kMaxEventId) return fail("corrupt game event list");
    desc.kind = kindOf(desc.name);
    if (id >= static_cast<int32_t>(descriptors_.size())) descriptors_.resize(static_cast<size_t>(id) + 1);
    descriptors_[static_cast<size_t>(id)] = std::move(desc);
  }
  if (m.error()) return fail("corrupt game event list");
  return {};
}

kestrum::Status GameEventList::decode(std::span<const uint8_t> message, DecodedEvent& out) const {
  out = DecodedEvent{};
  int32_t id = -1;
  ProtoReader m(message);
  // The id comes before the keys on the wire; look it up first.
  while (m.next())
    if (m.field() == 2) id = m.i32();
  if (m.error()) return fail("corrupt game event");
  if (id < 0 || id >= static_cast<int32_t>(descriptors_.size())) return {};
  const Descriptor& desc = descriptors_[static_cast<size_t>(id)];
  if (desc.kind == GameEventKind::Other) return {};
  out.kind = desc.kind;

  size_t position = 0;
  ProtoReader keys(message);
  while (keys.next()) {
    if (keys.field() != 3) continue;
    EventKey key = position < desc.keys.size() ? desc.keys[position] : EventKey::Other;
    ++position;
    if (key == EventKey::Other) continue;
    ProtoReader k = keys.message();
    int32_t type = 0;
    int64_t number = 0;
    float floating = 0;
    std::string_view text;
    while (k.next()) {
      switch (k.field()) {
        case 1: type = k.i32(); break;
        case 2: text = k.str(); break;
        case 3: floating = k.f32(); break;
        case 4: case 5: case 6: number = k.i32(); break;
        case 7: number = k.boolean() ? 1 : 0; break;
        case 8: number = static_cast<int64_t>(k.u64()); break;
        default: break;
      }
    }
    if (k.error()) return fail("corrupt game event");
    // Pawn handles travel as long; -1 means none.
    if (type == kKeyPlayerSlot && number == 65535) number = -1;
    switch (key) {
      case EventKey::UserId: out.userId = number; break;
      case EventKey::UserIdPawn: out.userIdPawn = number; break;
      case EventKey::Attacker: out.attacker = number; break;
      case EventKey::AttackerPawn: out.attackerPawn = number; break;
      case EventKey::Weapon: out.hasWeapon = !text.empty(); out.weapon = std::string(text); break;
      case EventKey::Headshot: out.headshot = number != 0; break;
      case EventKey::Penetrated: out.penetrated = number; break;
      case EventKey::NoScope: out.noScope = number != 0; break;
      case EventKey::ThroughSmoke: out.throughSmoke = number != 0; break;
      case EventKey::AttackerBlind: out.attackerBlind = number != 0; break;
      case EventKey::AttackerInAir: out.attackerInAir = number != 0; break;
      // A float key; a whole number is taken as it stands.
      case EventKey::Distance: out.distance = type == kKeyFloat ? floating : static_cast<float>(number); break;
      case EventKey::Winner: out.winner = number; break;
      case EventKey::Reason: out.reason = number; break;
      case EventKey::Other: break;
    }
  }
  if (keys.error()) return fail("corrupt game event");
  return {};
}

}  // namespace dem
