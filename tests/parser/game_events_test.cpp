// The death event's kill context, read through whatever descriptor the demo
// carries: keys in the descriptor's order, absent keys left at their defaults.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "parser/game_events.h"
#include "parser/message_ids.h"
#include "proto_writer.h"

namespace dem {
namespace {

using demowriter::ProtoWriter;

std::span<const uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A descriptor list with one player_death (id 7) of the named keys.
std::string deathDescriptor(const std::vector<std::pair<int, std::string>>& keys) {
  ProtoWriter d;
  d.varint(1, 7).bytes(2, "player_death");
  for (const auto& [type, name] : keys) d.message(3, ProtoWriter().varint(1, static_cast<uint64_t>(type)).bytes(2, name));
  return ProtoWriter().message(1, d).str();
}

std::string deathEvent(const std::vector<ProtoWriter>& keys) {
  ProtoWriter e;
  e.varint(2, 7);
  for (const auto& k : keys) e.message(3, k);
  return e.str();
}

ProtoWriter boolKey(bool b) { return ProtoWriter().varint(1, kKeyBool).varint(7, b ? 1 : 0); }
ProtoWriter shortKey(int v) { return ProtoWriter().varint(1, kKeyShort).varint(5, static_cast<uint64_t>(v)); }
ProtoWriter floatKey(float v) { return ProtoWriter().varint(1, kKeyFloat).floatField(3, v); }

TEST(GameEvents, DeathContextFollowsTheDescriptor) {
  // Not the game's order: the keys are found by name, not by position.
  GameEventList list;
  ASSERT_TRUE(list.readDescriptors(bytesOf(deathDescriptor({{kKeyFloat, "distance"},
                                                            {kKeyBool, "attackerinair"},
                                                            {kKeyShort, "penetrated"},
                                                            {kKeyBool, "thrusmoke"},
                                                            {kKeyBool, "noscope"},
                                                            {kKeyBool, "attackerblind"},
                                                            {kKeyBool, "headshot"}}))));
  DecodedEvent ev;
  ASSERT_TRUE(list.decode(bytesOf(deathEvent({floatKey(27.46f), boolKey(true), shortKey(2), boolKey(true),
                                              boolKey(true), boolKey(true), boolKey(false)})),
                          ev));
  EXPECT_EQ(ev.kind, GameEventKind::PlayerDeath);
  EXPECT_FLOAT_EQ(ev.distance, 27.46f);
  EXPECT_TRUE(ev.attackerInAir);
  EXPECT_EQ(ev.penetrated, 2);
  EXPECT_TRUE(ev.throughSmoke);
  EXPECT_TRUE(ev.noScope);
  EXPECT_TRUE(ev.attackerBlind);
  EXPECT_FALSE(ev.headshot);
}

TEST(GameEvents, DeathContextAbsentFromTheDescriptorReadsAsNone) {
  // An older descriptor with headshot only; the event carries more values
  // than the descriptor names, which are ignored.
  GameEventList list;
  ASSERT_TRUE(list.readDescriptors(bytesOf(deathDescriptor({{kKeyBool, "headshot"}}))));
  DecodedEvent ev;
  ASSERT_TRUE(list.decode(bytesOf(deathEvent({boolKey(true), shortKey(3), floatKey(9.5f)})), ev));
  EXPECT_EQ(ev.kind, GameEventKind::PlayerDeath);
  EXPECT_TRUE(ev.headshot);
  EXPECT_EQ(ev.penetrated, 0);
  EXPECT_FALSE(ev.noScope || ev.throughSmoke || ev.attackerBlind || ev.attackerInAir);
  EXPECT_EQ(ev.distance, 0.0f);
}

}  // namespace
}  // namespace dem
