// The state machine behind writeMatch: the entities the demo holds, the
// game as the script has moved it so far, and the packet being filled for
// the current tick. Internal to the writer.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "demo_file.h"
#include "entity_writer.h"
#include "game_events.h"
#include "match_script.h"
#include "match_writer.h"
#include "schema.h"

namespace demowriter {

// Entity indices as a GOTV server lays them out: controllers at slot + 1,
// the four teams and the game rules after the player range, pawns and then
// weapons above them.
constexpr int kTeamBase = 65;
constexpr int kRulesIndex = 70;
constexpr int kPawnBase = 72;
constexpr int kFirstWeapon = 200;
constexpr int kLastWeapon = 1999;
constexpr int64_t kNullHandle = 0xFFFFFF;
constexpr int kNoPlayer = 65535;  // event slot value for "no player"

inline const char* const kTeamNames[4] = {"Unassigned", "Spectator", "TERRORIST", "CT"};

// Item definition index and class of the weapons players are handed.
struct WeaponKind {
  const char* cls;
  int itemIndex;
  int clip;
};
constexpr WeaponKind kKnifeT{"CKnife", 59, -1}, kKnifeCT{"CKnife", 42, -1};
constexpr WeaponKind kGlock{"CWeaponGlock", 4, 20}, kUsp{"CWeaponUSPSilencer", 61, 12};
constexpr WeaponKind kAk{"CAK47", 7, 30}, kM4{"CWeaponM4A1Silencer", 60, 20};

struct Player {
  const ScriptPlayer* decl = nullptr;
  int side = 0;
  bool alive = false;
  bool connected = true;
  int64_t equipment = 0;
  std::vector<int> weapons;  // entity indices held
  int kills = 0, deaths = 0, roundKills = 0;
  std::vector<std::pair<int, int>> perRound;  // kills, deaths of each round
};

struct Entity {
  std::string cls;
  int serial = 0;
  Props state;
};

struct Pending {
  bool create = false;
  bool destroy = false;
  Props props;
};

class MatchBuilder {
 public:
  explicit MatchBuilder(const MatchScript& s) : s_(s), schema_(s.nativeRoundEvents) {}

  kestrum::Result<std::string> run(MatchStats* stats);

 private:
  // Entities.
  void create(int index, const std::string& cls, const Props& props);
  void set(int index, const std::string& prop, Value v);
  void setRule(const std::string& prop, Value v) {
    if (schema_.hasProperty("CCSGameRulesProxy", "m_pGameRules." + prop)) set(kRulesIndex, "m_pGameRules." + prop, std::move(v));
  }
  void destroy(int index);
  int64_t handle(int index) const { return index | (int64_t{entities_.at(index).serial} << 14); }
  // Pawn handles inside game events use their own layout.
  int64_t eventPawn(int slot) const {
    int index = kPawnBase + slot;
    return index | (int64_t{entities_.at(index).serial & 0x3FF} << 15);
  }
  int controllerIndex(int slot) const { return slot + 1; }
  int pawnIndex(int slot) const { return kPawnBase + slot; }

  // Game.
  void signOn();
  void snapshot();
  void apply(const ScriptEvent& e);
  void event(std::string_view name, EventKeys keys);
  void flush(int64_t tick, bool full = false);
  void move(int64_t tick);

  void setAlive(Player& p, bool alive);
  void setSide(Player& p, int side);
  void setEquipment(Player& p, int64_t value, bool freezeEnd);
  void giveWeapon(Player& p, const WeaponKind& kind);
  void dropWeapons(Player& p);
  void syncWeaponList(Player& p);
  void syncRosters();
  // Scoreboard counters on the controller, in total and for this round.
  void countKill(Player& killer);
  void countDeath(Player& victim);
  void openRoundStats(Player& p);
  void kill(const Player* killer, Player& victim, const std::string& weapon, const KillFlags& flags);
  Player& player(const std::string& name);
  int aliveCount() const;

  int32_t netTick(int64_t tick) const { return static_cast<int32_t>(tick + kServerStartTick); }

  const MatchScript& s_;
  Schema schema_;
  DemoFile file_;
  MatchStats stats_;
  std::map<int, Player> players_;  // by slot
  int gotvSlot_ = 0;
  std::map<int, Entity> entities_;
  std::map<int, int> serials_;  // last serial used per index
  std::map<int, Pending> pending_;
  std::vector<std::string> events_;
  std::set<int> droppedWeapons_;
  int nextWeapon_ = kFirstWeapon;
  int64_t tick_ = 0;
  // Rules mirrored here so the timeline can compute the next values.
  int roundStartCount_ = 0, roundEndCount_ = 0, totalRoundsPlayed_ = 0;
  bool roundEndedSinceStart_ = false;
  std::string clan_[4];
  int score_[4] = {0, 0, 0, 0};
};

}  // namespace demowriter
