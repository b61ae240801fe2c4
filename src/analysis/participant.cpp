#include "analysis/participant.h"

#include <string_view>

#include "base/white_space.h"

namespace kestrum {
namespace {

constexpr uint64_t kLargestNonSteamID = 4294967295ULL;

}  // namespace

std::string participant::sideName() const { return side == dem::kSideCT ? "CT" : "T"; }

std::string participant::steamID() const {
  return id > kLargestNonSteamID ? std::to_string(id) : std::string();
}

participant playerInfo(const dem::GameState& state, const std::optional<dem::Player>& player) {
  if (!player || (player->side != dem::kSideT && player->side != dem::kSideCT)) return {};
  participant p;
  p.id = player->steamID;
  if (p.id == 0 && player->userId >= 0) p.id = static_cast<uint64_t>(player->userId) + 1;
  p.name = player->name;
  p.side = static_cast<uint8_t>(player->side);
  p.team = clanName(state.team(player->side));
  p.slot = player->entityIndex;
  return p;
}

std::string clanName(const std::optional<dem::TeamState>& team) {
  if (!team || !team->hasEntity) return {};
  return trimSpace(team->clanName);
}

}  // namespace kestrum
