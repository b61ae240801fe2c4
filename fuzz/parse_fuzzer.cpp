// Feeds arbitrary bytes to the demo parser with every handler registered and
// the state read inside them, as the analysis does. Any crash, hang,
// sanitizer report or runaway allocation is a bug.
#include <cstddef>
#include <cstdint>
#include <span>

#include "parser/demo_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dem::Settings settings;
  settings.strict = (size & 1) != 0;  // both modes, chosen by the input
  settings.countEvents = true;
  dem::DemoParser parser(settings);
  int64_t sink = 0;
  auto touch = [&](const std::optional<dem::Player>& p) {
    if (p) sink += p->entityIndex + static_cast<int64_t>(p->name.size()) + p->equipmentValue;
  };
  (void)parser.runMemory({data, size}, [&](dem::Parser& p) {
    p.onFileHeader([&](const dem::FileHeader& h) { sink += h.mapName ? 1 : 0; });
    p.onRoundStart([&](const dem::RoundStart&) { sink += p.state().totalRoundsPlayed(); });
    p.onFreezeTimeEnd([&](const dem::FreezeTimeEnd&) {
      for (const auto& player : p.state().participants()) sink += player.equipmentValue;
      for (int side : {2, 3})
        if (auto t = p.state().team(side)) sink += static_cast<int64_t>(t->clanName.size());
      sink += p.state().convar("mp_maxrounds").has_value();
    });
    p.onKill([&](const dem::Kill& k) {
      touch(k.victim);
      touch(k.killer);
      if (k.weapon) sink += static_cast<int64_t>(k.weapon->displayName().size());
    });
    p.onPlayerDisconnected([&](const dem::PlayerDisconnected& d) { touch(d.player); });
    p.onRoundEnd([&](const dem::RoundEnd& e) { sink += e.reason + e.winner; });
    p.onFrameDone([&](const dem::FrameDone&) { sink += p.state().isWarmupPeriod(); });
  });
  return sink == 42 ? 0 : 0;
}
