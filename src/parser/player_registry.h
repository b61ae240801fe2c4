// The players as the demo knows them: the "userinfo" string table by slot,
// the player controllers and their pawns, and the team entities. Builds the
// Player values that events and the game state hand out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "parser/entities.h"
#include "parser/parser.h"

namespace dem {

struct PlayerInfo {
  bool present = false;
  std::string name;
  uint64_t xuid = 0;
  int32_t userId = -1;
  bool fakePlayer = false;
  bool isHltv = false;
};

class PlayerRegistry {
 public:
  // `entities` must outlive the registry; it is read, never changed.
  explicit PlayerRegistry(const Entities& entities) : entities_(entities) {}

  // A changed "userinfo" entry: the slot's CMsgPlayerInfo (empty: no player).
  void setUserInfo(int32_t slot, std::span<const uint8_t> value);
  // From the server info: the highest controller index is maxClients, and
  // the recording client's slot is never a participant.
  void setMaxClients(int32_t maxClients) { maxClients_ = maxClients; }
  void setRecorderSlot(int32_t slot) { recorderSlot_ = slot; }
  // A team entity was seen at `index`.
  void noteTeam(int32_t index);

  const PlayerInfo* playerInfo(int32_t slot) const;
  // A player named by an event: its slot key first, else its pawn handle.
  std::optional<Player> playerFromKeys(int64_t slot, int64_t pawnHandle) const;
  // Every player controller with its player, including the recording client.
  std::vector<Player> allPlayers() const;
  // Connected players on side 2 or 3, never the recording client.
  std::vector<Player> participants() const;
  std::optional<TeamState> team(int side) const;

 private:
  Player makePlayer(const Entity& controller) const;
  std::optional<Player> playerFromController(const Entity* controller) const;
  bool isRecorder(int32_t slot) const;

  const Entities& entities_;
  std::vector<PlayerInfo> userInfo_;  // by slot
  std::vector<int32_t> teamIndices_;  // entity indices of the teams seen
  int32_t maxClients_ = 64;
  int32_t recorderSlot_ = -1;
};

}  // namespace dem
