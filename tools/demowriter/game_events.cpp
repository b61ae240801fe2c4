/*
 * Keeps one static table of legacy game event descriptors, each with an id, a name and an ordered
 * list of typed keys, and serializes it in two ways. gameEventListMessage writes the whole table
 * as a nested list message. gameEventMessage looks one descriptor up by name and writes every key
 * it declares, in table order, taking values from the caller's map. A missing or wrongly typed
 * value goes out as zero or empty, and an unknown event name aborts the process.
 */
#include "game_events.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "parser/message_ids.h"
#include "proto_writer.h"

namespace demowriter {

namespace {

// The type chooses which field of the key sub-message carries the value in gameEventMessage.
struct Key {
  std::string_view name;
  int type;
};

// Both serializers walk keys in this order, so the list message and each event stay aligned key by
// key.
struct Descriptor {
  int id;
  std::string_view name;
  std::vector<Key> keys;
};

// Built on the first call as a function-local static; every later call returns the same table.
const std::vector<Descriptor>& descriptors() {
  using namespace dem;
  // Ids are the writer's own; parsers map events by name.
  static const std::vector<Descriptor> table = {
      {23, "player_death",
       {{"userid", kKeyPlayerSlot}, {"userid_pawn", kKeyPawnHandle}, {"attacker", kKeyPlayerSlot},
        {"attacker_pawn", kKeyPawnHandle}, {"assister", kKeyPlayerSlot}, {"assister_pawn", kKeyPawnHandle},
        {"assistedflash", kKeyBool}, {"weapon", kKeyString}, {"weapon_itemid", kKeyString},
        {"weapon_fauxitemid", kKeyString}, {"weapon_originalowner_xuid", kKeyString},
        {"headshot", kKeyBool}, {"dominated", kKeyShort}, {"revenge", kKeyShort}, {"wipe", kKeyShort},
        {"penetrated", kKeyShort}, {"noreplay", kKeyBool}, {"noscope", kKeyBool},
        {"thrusmoke", kKeyBool}, {"attackerblind", kKeyBool}, {"distance", kKeyFloat},
        {"dmg_health", kKeyShort}, {"dmg_armor", kKeyByte}, {"hitgroup", kKeyByte},
        {"attackerinair", kKeyBool}}},
      {8, "player_disconnect",
       {{"userid", kKeyPlayerSlot}, {"reason", kKeyShort}, {"name", kKeyString},
        {"networkid", kKeyString}, {"xuid", kKeyUint64}, {"PlayerID", kKeyShort}}},
      {40, "round_start", {{"timelimit", kKeyLong}, {"fraglimit", kKeyLong}, {"objective", kKeyString}}},
      {41, "round_end",
       {{"winner", kKeyByte}, {"reason", kKeyByte}, {"message", kKeyString}, {"legacy", kKeyByte},
        {"player_count", kKeyShort}, {"nomusic", kKeyByte}}},
      {43, "begin_new_match", {}},
      {44, "round_freeze_end", {}},
      {45, "round_officially_ended", {}},
      {46, "round_announce_match_start", {}},
  };
  return table;
}

// Linear search where the first match wins. There is no error return: a name not in the table
// prints and aborts, so callers may only pass table names.
const Descriptor& find(std::string_view name) {
  for (const Descriptor& d : descriptors())
    if (d.name == name) return d;
  std::fprintf(stderr, "demowriter: no game event %.*s\n", static_cast<int>(name.size()), name.data());
  std::abort();
}

// A missing key gives 0 and a bool gives 0 or 1. Float and string values also give 0, because
// get_if needs the exact alternative.
int64_t intOf(const EventValue* v) {
  if (!v) return 0;
  if (auto* i = std::get_if<int64_t>(v)) return *i;
  if (auto* b = std::get_if<bool>(v)) return *b;
  return 0;
}

}  // namespace

// Each descriptor is nested as field 1, holding id (1), name (2) and one field-3 sub-message per
// key with type (1) and name (2).
std::string gameEventListMessage() {
  ProtoWriter list;
  for (const Descriptor& d : descriptors()) {
    ProtoWriter desc;
    desc.int32(1, d.id).bytes(2, d.name);
    for (const Key& k : d.keys) {
      ProtoWriter key;
      key.int32(1, k.type).bytes(2, k.name);
      desc.message(3, key);
    }
    list.message(1, desc);
  }
  return list.str();
}

std::string gameEventMessage(std::string_view name, const EventKeys& keys, int32_t serverTick) {
  using namespace dem;
  const Descriptor& d = find(name);
  ProtoWriter ev;
  ev.int32(2, d.id);
  for (const Key& k : d.keys) {
    // The map is keyed by std::string, so each string_view key name is copied to a string for the
    // lookup.
    auto it = keys.find(std::string(k.name));
    const EventValue* v = it == keys.end() ? nullptr : &it->second;
    ProtoWriter key;
    key.int32(1, k.type);
    // Values must hold the alternative the key type expects. For example, "distance" given int64_t
    // 5 finds no float and is sent as 0.0f.
    switch (k.type) {
      case kKeyString: {
        const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
        key.bytes(2, s ? *s : std::string());
        break;
      }
      case kKeyFloat: {
        const float* f = v ? std::get_if<float>(v) : nullptr;
        key.floatField(3, f ? *f : 0.0f);
        break;
      }
      case kKeyLong:
      // The value is truncated to 32 bits. Long and PawnHandle share field 4, and Short and
      // PlayerSlot share field 5.
      case kKeyPawnHandle: key.int32(4, static_cast<int32_t>(intOf(v))); break;
      case kKeyShort:
      case kKeyPlayerSlot: key.int32(5, static_cast<int32_t>(intOf(v))); break;
      case kKeyByte: key.int32(6, static_cast<int32_t>(intOf(v))); break;
      case kKeyBool: key.boolean(7, intOf(v) != 0); break;
      // A negative stored value wraps, so -1 is sent as 2^64-1.
      case kKeyUint64: key.varint(8, static_cast<uint64_t>(intOf(v))); break;
    }
    ev.message(3, key);
  }
  // The server tick is written after all keys.
  ev.int32(4, serverTick);
  return ev.str();
}

}  // namespace demowriter
