// A scripted event source for the analysis: a fake game state and a list of
// steps that change it or fire parser events, read top to bottom like the
// match it describes:
//
//   MatchScript m;
//   const int alice = m.player("Alice", dem::kSideCT);
//   const int bob = m.bot("Bob", dem::kSideT);
//   m.at(100).roundStart().at(200).freezeEnd().at(300).kill(alice, bob).at(400).roundEnd(dem::kSideCT);
//   Result<Demo> demo = m.analyze();
//
// The fake behaves like a plain server: a round start brings every connected
// player back to life, a kill leaves its victim dead, a disconnect removes the
// player from the participants.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis.h"

namespace kestrum::testing {

inline constexpr int kWorld = -1;  // killer index of a death without a killing player
using dem::kRoundEndGameCommencing;
using dem::kRoundEndTargetBombed;

class MatchScript {
 public:
  MatchScript();

  // Players. Equipment 4000 and slot = index + 1 unless changed.
  int player(const std::string& name, int side, uint64_t steamID = 0);
  int bot(const std::string& name, int side);

  // Game state changes, in script order.
  MatchScript& at(int64_t tick);
  MatchScript& warmup(bool on);
  MatchScript& matchStarted(bool on);
  MatchScript& roundsPlayed(int64_t n);
  MatchScript& convar(const std::string& name, const std::string& value);
  MatchScript& clans(std::optional<std::string> ct, std::optional<std::string> t);
  MatchScript& equipment(int who, int64_t value);
  MatchScript& slot(int who, int64_t slot);
  MatchScript& side(int who, int side);
  MatchScript& tickRate(double rate);

  // Parser events.
  MatchScript& header(std::optional<std::string> map);
  MatchScript& frame();
  MatchScript& roundStart();
  MatchScript& freezeEnd();
  MatchScript& kill(int killer, int victim, std::optional<dem::EquipmentKind> weapon = dem::EquipmentKind::AK47,
                    bool headshot = false);
  MatchScript& disconnect(int who);
  MatchScript& roundEnd(int winner, int reason = kRoundEndTargetBombed);

  // Failures: the parser returns `error` at this point, or something throws.
  MatchScript& parserError(const std::string& message);
  MatchScript& raise(const std::string& what);

  // Runs the analysis over the script, as the demo ID "d" and file `name`.
  Result<Demo> analyze(const std::string& name = "match.dem") const;
  ParseFn parser() const;

 private:
  struct Game;
  using Step = std::function<Status(Game&)>;
  MatchScript& add(Step step);
  MatchScript& change(std::function<void(Game&)> change);

  std::vector<dem::Player> players_;
  std::vector<Step> steps_;
  double tickRate_ = 64;
};

// One line per moment, every field that is set, in the order of the record:
//   "d-1-3 Carl#3 CT[Alpha] r1 100..900 t300 p100 kills(300 Bob AK-47 hs, ...) knife clutch(2@250) buy(full 8000 2)"
// Steam players read "Name#<steam id>", bots "Name" with "steamId" empty.
std::string describe(const Moment& m);
std::vector<std::string> describe(const std::vector<Moment>& moments);

}  // namespace kestrum::testing
