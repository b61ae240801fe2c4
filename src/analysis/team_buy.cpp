#include "analysis/team_buy.h"

#include <charconv>

namespace kestrum {

namespace {
constexpr int64_t kDefaultMaxRounds = 24;
}

int64_t maxRounds(const std::optional<std::string>& convar) {
  if (!convar || convar->empty()) return kDefaultMaxRounds;
  const char* first = convar->data();
  const char* last = first + convar->size();
  if (*first == '+') ++first;  // from_chars takes a minus but no plus
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last || value <= 0) return kDefaultMaxRounds;
  return value;
}

bool isPistolRound(int64_t number, int64_t maxRounds) {
  return number == 1 || number == maxRounds / 2 + 1;
}

std::string buyKind(bool pistolRound, int64_t equipment, int64_t players) {
  if (pistolRound) return "pistol";
  if (equipment < players * 1000) return "eco";
  if (equipment < players * 4000) return "force";
  return "full";
}

}  // namespace kestrum
