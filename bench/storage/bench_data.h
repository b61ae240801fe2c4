// Realistic records for the storage benchmarks: a moment as the analysis
// makes one, and a whole demo of them.
#pragma once

#include <string>

#include "analysis/records.h"

namespace kestrum::bench {

inline Moment sampleMoment(const std::string& demoID, int n) {
  Moment m;
  m.ID = demoID + "-" + std::to_string(n);
  m.Player = "Partridge";
  m.SteamID = "76561197966986733";
  m.ObserverSlot = 3;
  m.Side = n % 2 ? "CT" : "T";
  m.Team = "Team Kestrel";
  m.Round = 1 + n % 24;
  m.RoundStart = 1000 + 7000 * n;
  m.RoundEnd = m.RoundStart + 6500;
  m.Tick = m.RoundStart + 3200;
  m.PreviewTick = m.Tick - 320;
  for (int k = 0; k < 3; ++k) {
    m.Kills.push_back(Frag{.Tick = m.Tick + 40 * k, .Victim = "Opponent " + std::to_string(k),
                           .VictimSteamID = "7656119796698" + std::to_string(6700 + k),
                           .Weapon = "AK-47", .Headshot = k == 1});
  }
  m.OpponentBuy = teamBuy{.Kind = "full", .Equipment = 24350, .Players = 5};
  return m;
}

inline DemoInfo sampleInfo(const std::string& demoID) {
  DemoInfo info;
  info.ID = DemoID::unchecked(demoID);
  info.Name = "match-" + demoID.substr(0, 6) + ".dem";
  info.Map = "de_nuke";
  info.Match = "Team Kestrel vs Team Osprey";
  info.Rounds = 24;
  info.TickRate = 64;
  return info;
}

inline Demo sampleDemo(const std::string& demoID, int moments) {
  Demo demo;
  static_cast<DemoInfo&>(demo) = sampleInfo(demoID);
  demo.Teams = {"Team Kestrel", "Team Osprey"};
  for (int n = 0; n < moments; ++n) demo.Moments.push_back(sampleMoment(demoID, n));
  for (int r = 1; r <= 24; ++r) {
    demo.RoundTimeline.push_back(DemoRound{.Number = r, .Start = 7000 * r, .Live = 7000 * r + 1280,
                                           .End = 7000 * r + 6500, .NextStart = 7000 * r + 6900,
                                           .ActionTick = 7000 * r + 2000, .ObserverSlot = 4});
  }
  demo.EndTick = 7000 * 25;
  demo.CacheVersion = kCacheVersion;
  return demo;
}

}  // namespace kestrum::bench
