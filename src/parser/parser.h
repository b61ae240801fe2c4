// The CS2 demo parser: reads a whole .dem file once, from start to end, and
// hands the caller one event at a time, in demo order, together with a game
// state that is current at the moment of the event.
//
// This library knows nothing of moments or rounds as the product counts
// them; it reports what the demo says. Usage:
//
//   auto status = dem::parseFile(path, dem::Settings{}, [&](dem::Parser& p) {
//     p.onKill([&](const dem::Kill& k) { ... p.state().ingameTick() ... });
//   });
//
// Threading: handlers are called on the calling thread, never two at once.
// When the parses under way leave two cores free, a helper thread reads and
// decompresses the file ahead of the decoder; otherwise the calling thread
// reads too. Separate parses share nothing but that count of cores, and may
// run on different threads at the same time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "parser/equipment.h"
#include "parser/game_codes.h"

namespace dem {

using kestrum::Error;
using kestrum::Result;
using kestrum::Status;

// A player as the state knows him at the time of the call. Values, not
// references: a copy stays valid after the handler returns.
struct Player {
  uint64_t steamID = 0;       // 64-bit Steam ID; 0 for bots
  int32_t userId = -1;        // the server's user ID (userinfo), -1 unknown
  std::string name;
  int side = kSideUnassigned; // m_iTeamNum of the controller
  int64_t entityIndex = 0;    // controller entity index (slot + 1)
  bool alive = false;
  int64_t equipmentValue = 0; // pawn's m_unCurrentEquipmentValue, 0 when absent
  bool connected = false;
};

// A team entity (CCSTeam) of one side.
struct TeamState {
  bool hasEntity = false;
  std::string clanName;       // m_szClanTeamname as sent (untrimmed)
};

// Read-only view of the game, current when a handler runs.
class GameState {
 public:
  virtual ~GameState() = default;
  // Demo (command) tick of the command being processed; 0 during sign-on.
  virtual int64_t ingameTick() const = 0;
  virtual bool isWarmupPeriod() const = 0;
  virtual bool isMatchStarted() const = 0;
  virtual int64_t totalRoundsPlayed() const = 0;
  // Connected players on side 2 or 3 (never the recording client), in
  // entity-index order.
  virtual std::vector<Player> participants() const = 0;
  // A console variable as last sent; nullopt when never sent.
  virtual std::optional<std::string> convar(std::string_view name) const = 0;
  // The team of a side number; nullopt when no team entity carries it.
  virtual std::optional<TeamState> team(int side) const = 0;
};

struct FileHeader {
  std::optional<std::string> mapName;
};

// The weapon of a kill event.
struct Weapon {
  EquipmentKind kind = EquipmentKind::Unknown;
  std::string_view displayName() const { return equipmentName(kind); }
  bool isKnife() const { return kind == EquipmentKind::Knife; }
};

struct Kill {
  std::optional<Player> victim;
  std::optional<Player> killer;
  std::optional<Weapon> weapon;  // nullopt when the event names none
  bool headshot = false;
  // What the game noted about the kill; false or 0 when the demo's event
  // descriptor lacks the key.
  int penetrated = 0;     // surfaces the bullet went through
  bool noScope = false;   // as the game reports it, for any weapon
  bool throughSmoke = false;
  bool attackerBlind = false;
  bool attackerInAir = false;
  float distance = 0;     // metres
};

struct PlayerDisconnected {
  std::optional<Player> player;
};

struct RoundEnd {
  int reason = 0;   // the game's round-end reason code (RoundEndReason)
  int winner = 0;   // winning side number; 0 or 1 when none
};

struct RoundStart {};
struct FreezeTimeEnd {};
struct FrameDone {};

// Parser settings. The defaults are what the product uses; they exist so that
// tools and tests can ask for more (say, the dump tool's statistics).
struct Settings {
  // Checks the entity-stream invariants (every payload consumed to within
  // 8 bits) and fails the parse when one is broken. Tests turn it on.
  bool strict = false;
  // Counts every game event by name (the dump tool's statistics).
  bool countEvents = false;
  // When given, read before each demo command; once it holds true the parse
  // ends there with kParseStopped, so that a closing program need not wait
  // for the rest of a long file. Must outlive the parse.
  const std::atomic<bool>* stop = nullptr;
};

// The cause of a parse ended through Settings::stop.
inline constexpr const char* kParseStopped = "the parse was stopped";

// Registers handlers during the set-up step and gives handlers the state.
class Parser {
 public:
  virtual ~Parser() = default;

  virtual void onFileHeader(std::function<void(const FileHeader&)> h) = 0;
  virtual void onFrameDone(std::function<void(const FrameDone&)> h) = 0;
  virtual void onRoundStart(std::function<void(const RoundStart&)> h) = 0;
  virtual void onFreezeTimeEnd(std::function<void(const FreezeTimeEnd&)> h) = 0;
  virtual void onKill(std::function<void(const Kill&)> h) = 0;
  virtual void onPlayerDisconnected(std::function<void(const PlayerDisconnected&)> h) = 0;
  virtual void onRoundEnd(std::function<void(const RoundEnd&)> h) = 0;

  virtual const GameState& state() const = 0;
  // Ticks per second (1 / tick interval); 0 when the demo gives none.
  virtual double tickRate() const = 0;
};

using SetupFn = std::function<void(Parser&)>;

// Parses the whole file at `path`. Calls `setup` once, before the first
// event, then the registered handlers in demo order; returns after the last
// command. Errors: "failed to open file: %w" when the file cannot be opened,
// "failed to parse demo: %w" when its content is not a readable CS2 demo
// (the cause says what was wrong). Events already delivered stay delivered.
// A file that ends before its stop command is reported as truncated, after
// every event it held has been delivered. An exception thrown by a handler
// leaves parseFile unchanged; the parser itself throws nothing but
// std::bad_alloc.
Status parseFile(const std::string& path, const Settings& settings, const SetupFn& setup);

}  // namespace dem
