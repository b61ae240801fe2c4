// Numbers the game writes into a demo for sides and round ends, named once
// for the parser, the analysis, the demo writer and the tests. Plain
// enumerations over int: the values travel in int fields, and a demo may hold
// a number that has no name here.
#pragma once

namespace dem {

// A player's or a team's side (team number).
enum Side : int {
  kSideUnassigned = 0,
  kSideSpectator = 1,
  kSideT = 2,
  kSideCT = 3,
};

// Why a round ended (round_end's "reason", the rules' m_eRoundEndReason).
enum RoundEndReason : int {
  kRoundEndTargetBombed = 1,
  kRoundEndBombDefused = 7,
  kRoundEndCTsWin = 8,
  kRoundEndTerroristsWin = 9,
  kRoundEndDraw = 10,
  kRoundEndTargetSaved = 12,
  // The restart that ends the warm-up, not a played round.
  kRoundEndGameCommencing = 16,
  kRoundEndTerroristsSurrender = 17,
  kRoundEndCTsSurrender = 18,
};

}  // namespace dem
