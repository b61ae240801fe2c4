// The parser behind dem::parseFile, with the extras the dump tool and the
// tests read (header fields, stream statistics, raw state). One object
// parses one file once; it is not reusable and not thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "parser/core_budget.h"
#include "parser/demo_file.h"
#include "parser/entities.h"
#include "parser/game_events.h"
#include "parser/parser.h"
#include "parser/player_registry.h"
#include "parser/round_events.h"
#include "parser/send_tables.h"
#include "parser/string_table_set.h"

namespace dem {

struct DemoHeader {
  std::optional<std::string> mapName;
  int32_t networkProtocol = 0;
  int32_t buildNum = 0;
  int32_t serverStartTick = 0;
  std::string clientName;
  // From the trailing file-info command; -1 when the file has none.
  int32_t playbackTicks = -1;
  int32_t playbackFrames = -1;
};

struct StreamStats {
  int64_t commands = 0;
  int64_t packets = 0;          // DEM_Packet commands
  int64_t gameEvents = 0;       // every decoded CMsgSource1LegacyGameEvent
  int64_t lastTick = 0;
  int32_t maxClasses = 0;
  int32_t playerSlot = -1;
  // Unread bits after a packet's message loop (in step while below 8).
  size_t maxPacketLeftoverBits = 0;
};

class DemoParser final : public Parser, public GameState, private EntityObserver {
 public:
  // `cores` decides whether the parse reads ahead on a second thread
  // (tests pass their own).
  explicit DemoParser(const Settings& settings, CoreBudget& cores = CoreBudget::process());

  // Runs the whole file. With `floorOnly` the commands are only read and
  // decompressed, nothing decoded (the benchmark's floor). `openFailed` is
  // set when the error is that the file could not be opened.
  Status run(const std::string& path, const SetupFn& setup, bool floorOnly = false, bool* openFailed = nullptr);
  // The same for a demo held in memory (tests, fuzzing).
  Status runMemory(std::span<const uint8_t> bytes, const SetupFn& setup);

  // Parser
  void onFileHeader(std::function<void(const FileHeader&)> h) override { handlers_.fileHeader = std::move(h); }
  void onFrameDone(std::function<void(const FrameDone&)> h) override { handlers_.frameDone = std::move(h); }
  void onRoundStart(std::function<void(const RoundStart&)> h) override { handlers_.roundStart = std::move(h); }
  void onFreezeTimeEnd(std::function<void(const FreezeTimeEnd&)> h) override {
    handlers_.freezeTimeEnd = std::move(h);
  }
  void onKill(std::function<void(const Kill&)> h) override { handlers_.kill = std::move(h); }
  void onPlayerDisconnected(std::function<void(const PlayerDisconnected&)> h) override {
    handlers_.playerDisconnected = std::move(h);
  }
  void onRoundEnd(std::function<void(const RoundEnd&)> h) override { handlers_.roundEnd = std::move(h); }
  const GameState& state() const override { return *this; }
  double tickRate() const override { return tickRate_; }

  // GameState
  int64_t ingameTick() const override { return commandTick_; }
  bool isWarmupPeriod() const override;
  bool isMatchStarted() const override;
  int64_t totalRoundsPlayed() const override;
  std::vector<Player> participants() const override { return players_.participants(); }
  std::optional<std::string> convar(std::string_view name) const override;
  std::optional<TeamState> team(int side) const override { return players_.team(side); }

  // Extras
  const DemoHeader& header() const { return header_; }
  const StreamStats& stats() const { return stats_; }
  const Entities& entities() const { return entities_; }
  const Entity* gameRules() const { return rounds_.gameRules(); }
  // Every player controller with its player, including the recording client.
  std::vector<Player> allPlayers() const { return players_.allPlayers(); }
  const PlayerInfo* playerInfo(int32_t slot) const { return players_.playerInfo(slot); }
  int64_t netTick() const { return netTick_; }
  const std::map<std::string, int64_t>& eventCounts() const { return eventCounts_; }

 private:
  Status loop(const SetupFn& setup, bool floorOnly);
  Status command(const Command& cmd);
  Status packet(std::span<const uint8_t> data);
  struct MessageRef;
  Status readMessage(std::span<const uint8_t> packet, const MessageRef& ref);
  Status message(uint32_t type, std::span<const uint8_t> body);
  Status readServerInfo(std::span<const uint8_t> body);
  Status readConVars(std::span<const uint8_t> body);
  Status readGameEvent(std::span<const uint8_t> body);

  // EntityObserver
  uint32_t observedKinds() const override {
    return kindBit(EntityKind::Team) | kindBit(EntityKind::GameRulesProxy);
  }
  void entityChanged(const Entity& e, const PropValues& before, bool created) override;

  Settings settings_;
  CoreBudget& cores_;
  DemoFile file_;
  SendTables tables_;
  Entities entities_;
  GameEventList events_;
  EventHandlers handlers_;
  PlayerRegistry players_{entities_};
  StringTableSet stringTables_{players_};
  RoundEvents rounds_{entities_, tables_, players_, handlers_};
  std::map<std::string, std::string, std::less<>> convars_;
  int32_t matchEndMaxRounds_ = 0;

  DemoHeader header_;
  StreamStats stats_;
  std::map<std::string, int64_t> eventCounts_;
  int64_t commandTick_ = 0;
  int64_t netTick_ = 0;
  double tickRate_ = 0;

  struct MessageRef {
    uint32_t type;
    int rank;  // the pass that reads it
    size_t bitPos;
    uint32_t size;
  };
  std::vector<MessageRef> messages_;  // one packet's messages, reused
  std::vector<uint8_t> scratch_;     // unaligned packet message bodies
};

}  // namespace dem
