// The JSON form of the sessions file: member names and order are a file
// format. `favorites` is always written ({} when empty); the other
// dictionaries are left out when empty; an absent `folders` is written as
// null and read back as absent; `clipFolder` is left out until a recording
// sets it, and `language` while the choice is the system's.
#pragma once

#include <string>
#include <tuple>

#include "analysis/records_json.h"
#include "json/json.h"
#include "storage/session_store.h"

namespace kestrum::json {

template <>
struct Binding<Favorite> {
  static constexpr auto fields = std::make_tuple(
      field("demo", &Favorite::Demo),
      field("moment", &Favorite::Moment));
};

template <>
struct Binding<Session> {
  static constexpr auto fields = std::make_tuple(
      field("id", &Session::ID),
      field("folder", &Session::Folder),
      field("updated", &Session::Updated),
      field("favorites", &Session::Favorites),
      field("rejected", &Session::Rejected, omitEmpty),
      field("ratings", &Session::Ratings, omitEmpty),
      field("hiddenDemos", &Session::HiddenDemos, omitEmpty));
};

template <>
struct Binding<sessionData> {
  static constexpr auto fields = std::make_tuple(
      field("language", &sessionData::Language, omitEmpty),
      field("last", &sessionData::Last),
      field("next", &sessionData::Next),
      field("sessions", &sessionData::Sessions),
      field("folders", &sessionData::Folders),
      field("clipFolder", &sessionData::ClipFolder, omitEmpty));
};

// Compiled once, in sessions_json.cpp.
extern template Result<std::string> encode(const Session&);
extern template Result<std::string> encode(const sessionData&);
extern template Status decode(std::string_view, Session&);
extern template Status decode(std::string_view, sessionData&);

}  // namespace kestrum::json
