// The records in which one demo's analysis travels: to the cache, the API,
// the sessions file, the report and game control. Plain values; their JSON
// form (member names, order and omit rules) is bound beside them, in records_json.h.
//
// Embedding follows the JSON form: a DemoInfo *is* a Source plus its facts,
// a Demo *is* a DemoInfo plus the analysis, and their members are written at
// the top level of one object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/demo_id.h"

namespace kestrum {

// Version of the analysis rules that made a Demo; cache files of any other
// version are analysed again.
inline constexpr int64_t kCacheVersion = 10;

// A demo file in a folder.
struct Source {
  DemoID ID;         // as the listing gives it; kStandaloneDemo for -parse
  std::string Name;  // file name with extension
  std::string Path;  // full path; never written to JSON
  // The file's modification time when listed (ns since 1970); 0 outside a
  // listing. Only the folder listing's answer writes it.
  int64_t ModifiedNs = 0;

  bool operator==(const Source&) const = default;
};

// The facts about a demo that travel with its moments.
struct DemoInfo : Source {
  std::string Map;
  std::string Match;
  int64_t Rounds = 0;
  double TickRate = 0;

  bool operator==(const DemoInfo&) const = default;
};

// The tick rate taken for a demo or record without one, here and on the
// page alike (defaultTickRate in web/app/facts.js).
inline constexpr double kDefaultTickRate = 64;

// The farthest a kill's distance can be, in metres: no CS2 map is a
// kilometre across, so a larger figure comes from a broken demo and reads
// as no distance (maxKillDistance in web/app/facts.js).
inline constexpr double kMaxKillDistance = 1000;

// One kill.
struct Frag {
  int64_t Tick = 0;
  std::string Victim;
  std::string VictimSteamID;  // omitted when ""
  std::string Weapon;         // display name, may be ""
  bool Knife = false;         // omitted when false
  bool Headshot = false;      // omitted when false
  // The kill's context, each omitted when false or 0.
  bool Wallbang = false;      // the bullet went through a surface
  bool NoScope = false;       // only for the scoped rifles
  bool ThroughSmoke = false;
  bool Blind = false;         // the killer was blind
  bool InAir = false;         // the killer was in mid-air (jumping or falling)
  double Distance = 0;        // metres, one decimal; 0 when none or above kMaxKillDistance

  bool operator==(const Frag&) const = default;
};

// A won clutch.
struct Clutch {
  int64_t Opponents = 0;
  int64_t Tick = 0;

  bool operator==(const Clutch&) const = default;
};

// One side's buy for a round, judged at the end of freeze time.
struct teamBuy {
  std::string Kind;  // "pistol", "eco", "force" or "full"
  int64_t Equipment = 0;
  int64_t Players = 0;

  bool operator==(const teamBuy&) const = default;
};

// One moment of one player in one round.
struct Moment {
  std::string ID;
  std::string Player;
  std::string SteamID;            // always written, may be ""
  int64_t ObserverSlot = 0;       // omitted when 0
  std::string Side;               // "CT" or "T"
  std::string Team;               // omitted when ""
  int64_t Round = 0;
  int64_t RoundStart = 0;
  int64_t RoundEnd = 0;
  int64_t Tick = 0;
  int64_t PreviewTick = 0;
  std::vector<Frag> Kills;        // always written, [] when none
  std::optional<Frag> TeamKill;   // omitted when absent
  bool Knife = false;             // omitted when false
  std::optional<kestrum::Clutch> Clutch;        // omitted when absent
  std::optional<teamBuy> OpponentBuy;           // omitted when absent
  bool Opening = false;           // its first kill opened the round; omitted when false
  int64_t Duration = 0;           // ticks from the first kill to the last; omitted when 0

  bool operator==(const Moment&) const = default;
};

// One counted round of the timeline.
struct DemoRound {
  int64_t Number = 0;
  int64_t Start = 0;
  int64_t Live = 0;
  int64_t End = 0;
  int64_t NextStart = 0;     // omitted when 0
  int64_t ActionTick = 0;    // omitted when 0
  int64_t ObserverSlot = 0;  // omitted when 0

  bool operator==(const DemoRound&) const = default;
};

// The whole result of analysing one demo.
struct Demo : DemoInfo {
  std::vector<std::string> Teams;         // omitted when empty
  std::vector<Moment> Moments;            // always written, [] when none
  std::vector<DemoRound> RoundTimeline;   // always written, [] when none
  int64_t EndTick = 0;                    // omitted when 0
  int64_t CacheVersion = 0;

  bool operator==(const Demo&) const = default;
};

}  // namespace kestrum
