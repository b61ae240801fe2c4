// The game's names the parser reads, one table each: the entity classes it
// tells apart and the few entity properties anybody reads. Everything else
// in the entity stream is decoded only to move past it.
#pragma once

#include <cstdint>
#include <string_view>

namespace dem {

enum Prop : int8_t {
  kPropNone = -1,
  kPropTeamNum,           // controllers, pawns and teams
  kPropSteamID,           // controller
  kPropPawnIsAlive,       // controller
  kPropPlayerPawn,        // controller: handle of its CCSPlayerPawn
  kPropConnected,         // controller: PlayerConnectedState, 0 = connected
  kPropEquipmentValue,    // pawn
  kPropController,        // pawn: handle of its controller
  kPropWarmup,            // game rules from here on
  kPropFreeze,
  kPropMatchStarted,
  kPropTotalRoundsPlayed,
  kPropGamePhase,
  kPropRoundStartCount,
  kPropRoundEndCount,
  kPropRoundEndWinner,
  kPropRoundEndReason,
  kPropText,              // the one text a class keeps (player name, clan name)
  kPropCount,
};

// Which entity class a tracked serializer belongs to.
enum class EntityKind : uint8_t { Other, Controller, PlayerPawn, ObserverPawn, Team, GameRulesProxy };

// The game's entity classes the parser tells apart; every other class is
// EntityKind::Other.
struct TrackedClass {
  std::string_view name;
  EntityKind kind;
};

inline constexpr TrackedClass kTrackedClasses[] = {
    {"CCSPlayerController", EntityKind::Controller},
    {"CCSPlayerPawn", EntityKind::PlayerPawn},
    {"CCSObserverPawn", EntityKind::ObserverPawn},
    {"CCSTeam", EntityKind::Team},
    {"CCSGameRulesProxy", EntityKind::GameRulesProxy},
};

// The serializer the game-rules proxy points to; the round counters are
// looked for there.
inline constexpr std::string_view kGameRulesSerializer = "CCSGameRules";

struct TrackedProp {
  std::string_view serializer;
  std::string_view field;
  Prop prop;
};

inline constexpr TrackedProp kTrackedProps[] = {
    {"CCSPlayerController", "m_iTeamNum", kPropTeamNum},
    {"CCSPlayerController", "m_iszPlayerName", kPropText},
    {"CCSPlayerController", "m_steamID", kPropSteamID},
    {"CCSPlayerController", "m_bPawnIsAlive", kPropPawnIsAlive},
    {"CCSPlayerController", "m_hPlayerPawn", kPropPlayerPawn},
    {"CCSPlayerController", "m_iConnected", kPropConnected},
    {"CCSPlayerPawn", "m_iTeamNum", kPropTeamNum},
    {"CCSPlayerPawn", "m_unCurrentEquipmentValue", kPropEquipmentValue},
    {"CCSPlayerPawn", "m_hController", kPropController},
    {"CCSObserverPawn", "m_hController", kPropController},
    {"CCSTeam", "m_iTeamNum", kPropTeamNum},
    {"CCSTeam", "m_szClanTeamname", kPropText},
    {"CCSGameRules", "m_bWarmupPeriod", kPropWarmup},
    {"CCSGameRules", "m_bFreezePeriod", kPropFreeze},
    {"CCSGameRules", "m_bHasMatchStarted", kPropMatchStarted},
    {"CCSGameRules", "m_totalRoundsPlayed", kPropTotalRoundsPlayed},
    {"CCSGameRules", "m_gamePhase", kPropGamePhase},
    {"CCSGameRules", "m_nRoundStartCount", kPropRoundStartCount},
    {"CCSGameRules", "m_nRoundEndCount", kPropRoundEndCount},
    {"CCSGameRules", "m_iRoundEndWinnerTeam", kPropRoundEndWinner},
    {"CCSGameRules", "m_eRoundEndReason", kPropRoundEndReason},
};

}  // namespace dem
