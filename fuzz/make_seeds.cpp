// Writes the fuzzer's seed corpus into the folder given as argument: small
// demos built in memory that reach every command, string tables, entity
// creates/updates/deletes, game events and round changes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "demo_builder.h"

using namespace demtest;

namespace {

const std::vector<Player> kPlayers = {
    {0, "Alpha1", 76561197960265729ull, 3}, {1, "Bot Beta", 0, 2}, {2, "Bot Gamma", 0, 3}, {3, "Delta", 76561197960265730ull, 2}};

std::string fullRound() {
  DemoBuilder b;
  b.signon("de_seed", kPlayers);
  EntityRecords init = initialEntities(kPlayers, "Alpha", "Beta");
  b.tick(1, &init);
  EntityRecords freeze;
  freeze.update(70, {boolAt(rules(kFreeze), false)});
  b.tick(2, &freeze, {DemoBuilder::event(kEventFreezeEnd, {})});
  EntityRecords dead;
  dead.update(2, {boolAt({kCtrlAlive}, false)});
  b.tick(3, &dead, {DemoBuilder::kill(1, 0, "knife_karambit", true)});
  b.tick(4, nullptr, {DemoBuilder::kill(3, 2, "ak47", false), DemoBuilder::event(kEventDisconnect, {slotKey(3)})});
  EntityRecords end;
  end.update(70, {uintAt(rules(kRoundEndCount), 1), sintAt(rules(kEndWinner), 3), sintAt(rules(kEndReason), 8)});
  b.tick(5, &end);
  EntityRecords gone;
  gone.remove(4);
  EntityRecords next;
  next.update(70, {boolAt(rules(kFreeze), true), sintAt(rules(kRoundsPlayed), 1), uintAt(rules(kRoundStartCount), 1)});
  b.tick(6, &next);
  b.tick(7, &gone);
  b.stop(7);
  return b.bytes();
}

std::string nativeRounds() {
  DemoBuilder b;
  b.signon("de_native", kPlayers, false);
  EntityRecords init = initialEntities(kPlayers);
  b.tick(1, &init, {DemoBuilder::event(kEventRoundStart, {})});
  b.tick(2, nullptr, {DemoBuilder::event(kEventFreezeEnd, {}), DemoBuilder::kill(0, 1, "weapon_m4a1_silencer", false)});
  b.tick(3, nullptr, {DemoBuilder::event(kEventRoundEnd, {byteKey(2), byteKey(9)})});
  b.stop(3);
  return b.bytes();
}

std::string signonOnly() {
  DemoBuilder b;
  b.signon("de_empty", {});
  b.stop(0);
  return b.bytes();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dem_fuzz_seeds <folder>\n");
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(std::filesystem::path(argv[1]) / name, std::ios::binary) << bytes;
  };
  write("seed-full-round.dem", fullRound());
  write("seed-native-rounds.dem", nativeRounds());
  write("seed-signon-only.dem", signonOnly());
  std::string full = fullRound();
  write("seed-truncated.dem", full.substr(0, full.size() / 2));
  return 0;
}
