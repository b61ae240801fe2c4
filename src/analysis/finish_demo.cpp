#include "analysis/finish_demo.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "base/path_rules.h"

namespace kestrum {
namespace {

void extendTeamKillsToRoundEnd(Demo& demo) {
  std::unordered_map<int64_t, int64_t> roundEnds;
  for (const DemoRound& r : demo.RoundTimeline) roundEnds[r.Number] = r.End;
  for (Moment& m : demo.Moments) {
    if (!m.TeamKill) continue;
    if (const auto end = roundEnds.find(m.Round); end != roundEnds.end()) {
      m.RoundEnd = std::max(m.RoundEnd, end->second);
    }
  }
}

void appendOtherTeams(Demo& demo, std::set<std::string> names) {
  for (const Moment& m : demo.Moments) names.insert(m.Team);
  names.erase("");
  for (const std::string& team : demo.Teams) names.erase(team);
  // std::set orders std::string by its bytes, as unsigned values.
  demo.Teams.insert(demo.Teams.end(), names.begin(), names.end());
}

bool comesBefore(const Moment& a, const Moment& b) {
  const auto key = [](const Moment& m) {
    return std::tuple<bool, int64_t, int64_t, int64_t, const std::string&>(
        !m.Knife, -static_cast<int64_t>(m.Kills.size()), m.Round, m.Tick, m.ID);
  };
  return key(a) < key(b);
}

}  // namespace

std::string nameWithoutExtension(std::string_view name) {
  return std::string(name.substr(0, name.size() - pathExtension(name).size()));
}

void finishDemo(Demo& demo, std::set<std::string> teamNames) {
  if (demo.Match.empty()) demo.Match = nameWithoutExtension(demo.Name);
  extendTeamKillsToRoundEnd(demo);
  appendOtherTeams(demo, std::move(teamNames));
  std::sort(demo.Moments.begin(), demo.Moments.end(), comesBefore);
}

}  // namespace kestrum
