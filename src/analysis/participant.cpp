#include "analysis/participant.h"

#include <string_view>

#include "base/utf8.h"

namespace kestrum {
namespace {

constexpr uint64_t kLargestNonSteamID = 4294967295ULL;

bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Trims at code-point boundaries; a byte that starts no well-formed sequence
// counts as one non-space character.
std::string trimSpace(std::string_view s) {
  size_t begin = s.size();
  size_t end = 0;
  for (size_t at = 0; at < s.size();) {
    const Utf8Rune r = decodeUtf8(s, at);
    if (r.length != 0 && isWhiteSpace(r.rune)) {
      at += r.length;
      continue;
    }
    if (begin == s.size()) begin = at;
    at += r.length == 0 ? 1 : r.length;
    end = at;
  }
  return begin < end ? std::string(s.substr(begin, end - begin)) : std::string();
}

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
