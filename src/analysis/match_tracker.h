// Follows one match through the parser's events and builds its Demo: the
// round bookkeeping (round start, end of freeze time, round end) and the
// kills and disconnects inside the open round.
//
// One tracker serves one analysis. Its handlers run on the parsing thread,
// one at a time, so nothing here is locked.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "parser/parser.h"
#include "analysis/records.h"
#include "analysis/round_state.h"

namespace kestrum {

class MatchTracker {
 public:
  explicit MatchTracker(Source source);

  // Registers the handlers with `parser`, in the order the analysis relies on:
  // file header, frame done, round start, end of freeze time, kill, player
  // disconnected, round end. `parser` must outlive every handler call.
  void attach(dem::Parser& parser);

  // The Demo as built so far; complete only once the parse has returned.
  Demo& demo() { return demo_; }
  // Every clan name seen, "" included.
  const std::set<std::string>& teamNames() const { return teamNames_; }

 private:
  void onFileHeader(const dem::FileHeader& header);
  void onFrameDone();
  void onRoundStart();
  void onFreezeTimeEnd();
  void onKill(const dem::Kill& kill);
  void onPlayerDisconnected(const dem::PlayerDisconnected& event);
  void onRoundEnd(const dem::RoundEnd& event);

  const dem::GameState& state() const { return parser_->state(); }
  bool matchLive() const;
  double effectiveTickRate() const;
  // The number a round opening now would get.
  int64_t nextRoundNumber() const;
  void nameMatch();
  void recordTeamKill(const participant& killer, const participant& victim, const Frag& frag);

  const dem::Parser* parser_ = nullptr;
  Demo demo_;
  // Tick of the latest round start; 0 before the first.
  int64_t roundStartTick_ = 0;
  // Number of the round whose counted end came last since the latest round
  // start; a team kill between a round's end and the next start belongs there.
  int64_t lastCountedRound_ = 0;
  // None outside a live round.
  std::optional<roundState> open_;
  std::set<std::string> teamNames_;
};

}  // namespace kestrum
