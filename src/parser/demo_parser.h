// The parser behind dem::parseFile, with the extras the dump tool and the
// tests read (header fields, stream statistics, raw state). One object
// parses one file once; it is not reusable and not thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "parser/demo_file.h"
#include "parser/entities.h"
#include "parser/game_events.h"
#include "parser/parser.h"
#include "parser/send_tables.h"
#include "parser/string_tables.h"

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

struct PlayerInfo {
  bool present = false;
  std::string name;
  uint64_t xuid = 0;
  int32_t userId = -1;
  bool fakePlayer = false;
  bool isHltv = false;
};

class DemoParser final : public Parser, public GameState, private EntityObserver, private BaselineSource {
 public:
  explicit DemoParser(const Settings& settings);

  // Runs the whole file. With `floorOnly` the commands are only read and
  // decompressed, nothing decoded (the benchmark's floor). `openFailed` is
  // set when the error is that the file could not be opened.
  Status run(const std::string& path, const SetupFn& setup, bool floorOnly = false, bool* openFailed = nullptr);
  // The same for a demo held in memory (tests, fuzzing).
  Status runMemory(std::span<const uint8_t> bytes, const SetupFn& setup);

  // Parser
  void onFileHeader(std::function<void(const FileHeader&)> h) override { onFileHeader_ = std::move(h); }
  void onFrameDone(std::function<void(const FrameDone&)> h) override { onFrameDone_ = std::move(h); }
  void onRoundStart(std::function<void(const RoundStart&)> h) override { onRoundStart_ = std::move(h); }
  void onFreezeTimeEnd(std::function<void(const FreezeTimeEnd&)> h) override { onFreezeTimeEnd_ = std::move(h); }
  void onKill(std::function<void(const Kill&)> h) override { onKill_ = std::move(h); }
  void onPlayerDisconnected(std::function<void(const PlayerDisconnected&)> h) override {
    onPlayerDisconnected_ = std::move(h);
  }
  void onRoundEnd(std::function<void(const RoundEnd&)> h) override { onRoundEnd_ = std::move(h); }
  const GameState& state() const override { return *this; }
  double tickRate() const override { return tickRate_; }

  // GameState
  int64_t ingameTick() const override { return commandTick_; }
  bool isWarmupPeriod() const override;
  bool isMatchStarted() const override;
  int64_t totalRoundsPlayed() const override;
  std::vector<Player> participants() const override;
  std::optional<std::string> convar(std::string_view name) const override;
  std::optional<TeamState> team(int side) const override;

  // Extras
  const DemoHeader& header() const { return header_; }
  const StreamStats& stats() const { return stats_; }
  const Entities& entities() const { return entities_; }
  const Entity* gameRules() const;
  // Every player controller with its player, including the recording client.
  std::vector<Player> allPlayers() const;
  const PlayerInfo* playerInfo(int32_t slot) const;
  int64_t netTick() const { return netTick_; }
  const std::map<std::string, int64_t>& eventCounts() const { return eventCounts_; }

 private:
  struct Pending {
    enum class Kind : uint8_t { Kill, Disconnect, RoundStart, RoundEnd, FreezeEnd } kind;
    Kill kill;
    PlayerDisconnected disconnect;
    RoundEnd roundEnd;
  };

  Status loop(const SetupFn& setup, bool floorOnly);
  Status command(const Command& cmd);
  Status packet(std::span<const uint8_t> data);
  Status message(uint32_t type, std::span<const uint8_t> body);
  Status readStringTableSnapshot(std::span<const uint8_t> payload);
  Status createStringTable(std::span<const uint8_t> body);
  Status updateStringTable(std::span<const uint8_t> body);
  Status readServerInfo(std::span<const uint8_t> body);
  Status readConVars(std::span<const uint8_t> body);
  Status readGameEvent(std::span<const uint8_t> body);
  void tableEntriesChanged(const StringTable& table, const std::vector<int32_t>& changed);
  void finishCommand(bool frame);

  std::optional<Player> playerFromController(const Entity* controller) const;
  std::optional<Player> playerFromKeys(int64_t slot, int64_t pawnHandle) const;
  Player makePlayer(const Entity& controller) const;
  bool isRecorder(int32_t slot) const;

  // EntityObserver
  void entityChanged(const Entity& e, const PropValues& before, bool created) override;
  // BaselineSource
  std::span<const uint8_t> classBaseline(int32_t classId) const override;
  std::span<const uint8_t> baselineEntry(int32_t index) const override;

  Settings settings_;
  DemoFile file_;
  SendTables tables_;
  Entities entities_;
  GameEventList events_;
  std::vector<StringTable> stringTables_;      // in creation order since the last clear
  std::vector<PlayerInfo> userInfo_;           // by slot
  std::vector<int32_t> classBaselineEntry_;    // class id -> baseline table entry, -1 none
  std::map<std::string, std::string, std::less<>> convars_;
  int32_t matchEndMaxRounds_ = 0;

  DemoHeader header_;
  StreamStats stats_;
  std::map<std::string, int64_t> eventCounts_;
  int64_t commandTick_ = 0;
  int64_t netTick_ = 0;
  double tickRate_ = 0;
  int32_t maxClients_ = 64;
  int32_t gameRulesIndex_ = -1;
  std::vector<int32_t> teamIndices_;

  // Events of the command being processed, delivered when it ends.
  std::vector<Pending> pending_;
  bool roundStarted_ = false;   // synthesised from the game rules this command
  bool roundEnded_ = false;
  bool freezeEnded_ = false;
  bool freezeEndSent_ = false;  // at most one end of freeze time per round

  struct MessageRef {
    uint32_t type;
    int priority;
    size_t bitPos;
    uint32_t size;
  };
  std::vector<MessageRef> messages_;  // one packet's messages, reused
  std::vector<uint8_t> scratch_;     // unaligned packet message bodies
  std::vector<uint8_t> stringData_;  // decompressed string-table data
  std::vector<int32_t> changed_;

  std::function<void(const FileHeader&)> onFileHeader_;
  std::function<void(const FrameDone&)> onFrameDone_;
  std::function<void(const RoundStart&)> onRoundStart_;
  std::function<void(const FreezeTimeEnd&)> onFreezeTimeEnd_;
  std::function<void(const Kill&)> onKill_;
  std::function<void(const PlayerDisconnected&)> onPlayerDisconnected_;
  std::function<void(const RoundEnd&)> onRoundEnd_;
};

}  // namespace dem
