// The field table of a record: one list of (JSON name, member) pairs that the
// writer and the reader of json.h both walk, so a record's JSON form is
// declared once. A record is bound by specialising Binding:
//
//   template <> struct json::Binding<Frag> {
//     static constexpr auto fields = std::make_tuple(
//         json::field("tick", &Frag::Tick),
//         json::field("victimSteamId", &Frag::VictimSteamID, json::omitEmpty),
//         ...);
//   };
//
// Members are written in table order. A member that is not listed (Source's
// Path) is never written and never read. embed<Base>() stands for the
// members of a base record's own table, written in its place at the top
// level of the object:
//
//   static constexpr auto fields = std::make_tuple(
//       json::embed<Source>(), json::field("map", &DemoInfo::Map), ...);
//
// Field names must be plain ASCII identifiers (checked while compiling):
// they are written unescaped.
#pragma once

#include <string_view>
#include <tuple>

namespace kestrum::json {

// A type is a record exactly when it has a specialisation with a static
// `fields` tuple; the empty primary template marks everything else.
template <class T>
struct Binding {};

template <class T>
concept Record = requires { Binding<T>::fields; };

// Marks a member written only when it is not empty: false, 0, "", an empty
// or absent list or dictionary, an absent optional value (a present one is
// written even when it holds 0).
struct OmitEmpty {};
inline constexpr OmitEmpty omitEmpty{};

template <class Owner, class Member>
struct Field {
  std::string_view name;
  Member Owner::*member;
  bool omitEmpty;
};

template <class Base>
struct Embed {};

namespace detail {
// Not constexpr on purpose: reaching it stops the compilation.
inline void fieldNameMustBeAPlainIdentifier() {}

consteval std::string_view checkedName(std::string_view name) {
  if (name.empty()) fieldNameMustBeAPlainIdentifier();
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9') || c == '_';
    if (!plain) fieldNameMustBeAPlainIdentifier();
  }
  return name;
}
}  // namespace detail

template <class Owner, class Member>
consteval Field<Owner, Member> field(std::string_view name, Member Owner::*member) {
  return {detail::checkedName(name), member, false};
}

template <class Owner, class Member>
consteval Field<Owner, Member> field(std::string_view name, Member Owner::*member, OmitEmpty) {
  return {detail::checkedName(name), member, true};
}

template <class Base>
constexpr Embed<Base> embed() {
  return {};
}

}  // namespace kestrum::json
