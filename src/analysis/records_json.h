// The JSON form of the analysis records: member names, order and omit rules
// are a file and wire format (cache files, API answers, the sessions file,
// -parse output), so every table here is fixed. Source's Path is not listed:
// it is never written and stays empty after reading.
#pragma once

#include <string>
#include <tuple>

#include "analysis/records.h"
#include "json/json.h"

namespace kestrum::json {

template <>
struct Binding<Source> {
  static constexpr auto fields = std::make_tuple(
      field("id", &Source::ID),
      field("name", &Source::Name));
};

template <>
struct Binding<DemoInfo> {
  static constexpr auto fields = std::make_tuple(
      embed<Source>(),
      field("map", &DemoInfo::Map),
      field("match", &DemoInfo::Match),
      field("rounds", &DemoInfo::Rounds),
      field("tickRate", &DemoInfo::TickRate));
};

template <>
struct Binding<Frag> {
  static constexpr auto fields = std::make_tuple(
      field("tick", &Frag::Tick),
      field("victim", &Frag::Victim),
      field("victimSteamId", &Frag::VictimSteamID, omitEmpty),
      field("weapon", &Frag::Weapon),
      field("knife", &Frag::Knife, omitEmpty),
      field("headshot", &Frag::Headshot, omitEmpty),
      field("wallbang", &Frag::Wallbang, omitEmpty),
      field("noScope", &Frag::NoScope, omitEmpty),
      field("throughSmoke", &Frag::ThroughSmoke, omitEmpty),
      field("blind", &Frag::Blind, omitEmpty),
      field("inAir", &Frag::InAir, omitEmpty),
      field("distance", &Frag::Distance, omitEmpty));
};

template <>
struct Binding<Clutch> {
  static constexpr auto fields = std::make_tuple(
      field("opponents", &Clutch::Opponents),
      field("tick", &Clutch::Tick));
};

template <>
struct Binding<teamBuy> {
  static constexpr auto fields = std::make_tuple(
      field("kind", &teamBuy::Kind),
      field("equipment", &teamBuy::Equipment),
      field("players", &teamBuy::Players));
};

template <>
struct Binding<Moment> {
  static constexpr auto fields = std::make_tuple(
      field("id", &Moment::ID),
      field("player", &Moment::Player),
      field("steamId", &Moment::SteamID),
      field("observerSlot", &Moment::ObserverSlot, omitEmpty),
      field("side", &Moment::Side),
      field("team", &Moment::Team, omitEmpty),
      field("round", &Moment::Round),
      field("roundStart", &Moment::RoundStart),
      field("roundEnd", &Moment::RoundEnd),
      field("tick", &Moment::Tick),
      field("previewTick", &Moment::PreviewTick),
      field("kills", &Moment::Kills),
      field("teamKill", &Moment::TeamKill, omitEmpty),
      field("knife", &Moment::Knife, omitEmpty),
      field("clutch", &Moment::Clutch, omitEmpty),
      field("opponentBuy", &Moment::OpponentBuy, omitEmpty),
      field("opening", &Moment::Opening, omitEmpty),
      field("duration", &Moment::Duration, omitEmpty));
};

template <>
struct Binding<DemoRound> {
  static constexpr auto fields = std::make_tuple(
      field("number", &DemoRound::Number),
      field("start", &DemoRound::Start),
      field("live", &DemoRound::Live),
      field("end", &DemoRound::End),
      field("nextStart", &DemoRound::NextStart, omitEmpty),
      field("actionTick", &DemoRound::ActionTick, omitEmpty),
      field("observerSlot", &DemoRound::ObserverSlot, omitEmpty));
};

template <>
struct Binding<Demo> {
  static constexpr auto fields = std::make_tuple(
      embed<DemoInfo>(),
      field("teams", &Demo::Teams, omitEmpty),
      field("moments", &Demo::Moments),
      field("roundTimeline", &Demo::RoundTimeline),
      field("endTick", &Demo::EndTick, omitEmpty),
      field("cacheVersion", &Demo::CacheVersion));
};

// The records' conversions are compiled once, in records_json.cpp.
extern template Result<std::string> encode(const Source&);
extern template Result<std::string> encode(const DemoInfo&);
extern template Result<std::string> encode(const Moment&);
extern template Result<std::string> encode(const Demo&);
extern template Status decode(std::string_view, Source&);
extern template Status decode(std::string_view, DemoInfo&);
extern template Status decode(std::string_view, Moment&);
extern template Status decode(std::string_view, Demo&);

}  // namespace kestrum::json
