#include "parser/player_registry.h"

#include <algorithm>

#include "parser/proto_reader.h"

namespace dem {

namespace {

PlayerInfo parsePlayerInfo(std::span<const uint8_t> bytes) {
  PlayerInfo info;
  if (bytes.empty()) return info;
  ProtoReader m(bytes);
  while (m.next()) {
    switch (m.field()) {
      case 1: info.name = std::string(m.str()); break;
      case 2: info.xuid = m.u64(); break;
      case 3: info.userId = m.i32(); break;
      case 5: info.fakePlayer = m.boolean(); break;
      case 6: info.isHltv = m.boolean(); break;
      default: break;
    }
  }
  info.present = !m.error();
  return info;
}

}  // namespace

void PlayerRegistry::setUserInfo(int32_t slot, std::span<const uint8_t> value) {
  if (slot < 0) return;
  if (static_cast<size_t>(slot) >= userInfo_.size()) userInfo_.resize(static_cast<size_t>(slot) + 1);
  userInfo_[static_cast<size_t>(slot)] = parsePlayerInfo(value);
}

void PlayerRegistry::noteTeam(int32_t index) {
  if (std::find(teamIndices_.begin(), teamIndices_.end(), index) == teamIndices_.end())
    teamIndices_.push_back(index);
}

const PlayerInfo* PlayerRegistry::playerInfo(int32_t slot) const {
  if (slot < 0 || static_cast<size_t>(slot) >= userInfo_.size()) return nullptr;
  const PlayerInfo& info = userInfo_[static_cast<size_t>(slot)];
  return info.present ? &info : nullptr;
}

bool PlayerRegistry::isRecorder(int32_t slot) const {
  if (slot == recorderSlot_) return true;
  const PlayerInfo* info = playerInfo(slot);
  return info && info->isHltv;
}

Player PlayerRegistry::makePlayer(const Entity& controller) const {
  Player p;
  int32_t slot = controller.index - 1;
  const PlayerInfo* info = playerInfo(slot);
  p.steamID = static_cast<uint64_t>(controller.prop(kPropSteamID));
  if (p.steamID == 0 && info && !info->fakePlayer) p.steamID = info->xuid;
  p.userId = info ? info->userId : -1;
  p.name = controller.text.empty() && info ? info->name : controller.text;
  p.side = static_cast<int>(controller.prop(kPropTeamNum));
  p.entityIndex = controller.index;
  p.alive = controller.prop(kPropPawnIsAlive) != 0;
  const Entity* pawn = entities_.byHandle(static_cast<uint64_t>(controller.prop(kPropPlayerPawn)));
  if (pawn && pawn->kind() == EntityKind::PlayerPawn) p.equipmentValue = pawn->prop(kPropEquipmentValue);
  p.connected = controller.prop(kPropConnected) == 0;
  return p;
}

std::optional<Player> PlayerRegistry::playerFromController(const Entity* controller) const {
  if (!controller || controller->kind() != EntityKind::Controller) return std::nullopt;
  return makePlayer(*controller);
}

std::optional<Player> PlayerRegistry::playerFromKeys(int64_t slot, int64_t pawnHandle) const {
  if (slot >= 0) {
    if (auto p = playerFromController(entities_.get((slot & 0xFF) + 1))) return p;
  }
  if (const Entity* pawn = entities_.byEventHandle(pawnHandle)) {
    if (auto p = playerFromController(entities_.byHandle(static_cast<uint64_t>(pawn->prop(kPropController))))) return p;
  }
  return std::nullopt;
}

std::vector<Player> PlayerRegistry::allPlayers() const {
  std::vector<Player> players;
  for (int32_t index = 1; index <= maxClients_; ++index) {
    const Entity* e = entities_.get(index);
    if (e && e->kind() == EntityKind::Controller) players.push_back(makePlayer(*e));
  }
  return players;
}

std::vector<Player> PlayerRegistry::participants() const {
  std::vector<Player> players;
  for (int32_t index = 1; index <= maxClients_; ++index) {
    const Entity* e = entities_.get(index);
    if (!e || e->kind() != EntityKind::Controller || isRecorder(index - 1)) continue;
    Player p = makePlayer(*e);
    if (p.connected && (p.side == kSideT || p.side == kSideCT)) players.push_back(std::move(p));
  }
  return players;
}

std::optional<TeamState> PlayerRegistry::team(int side) const {
  for (int32_t index : teamIndices_) {
    const Entity* e = entities_.get(index);
    if (!e || e->kind() != EntityKind::Team || e->prop(kPropTeamNum) != side) continue;
    return TeamState{true, e->text};
  }
  return std::nullopt;
}

}  // namespace dem
