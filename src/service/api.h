// The API's records: `action`, the body of every command; `apiResponse`, the
// answer object; `ApiResult`, what a command hands back to the gate.
//
// Names: types are UpperCamelCase and constants kUpperCamelCase everywhere,
// except the records the product's documents name in lower case (action,
// apiResponse, sessionData, demoCleanup, updateSource, ...):
// those keep the documented spelling, as their JSON members do.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/demo_id.h"
#include "base/error.h"
#include "json/json.h"

namespace kestrum {

// One moment of the bulk form of "/api/favorite".
struct MomentRef {
  DemoID Demo;         // its demo's source ID as sent, unchecked
  std::string Moment;  // its ID
};

// One record for every command; each reads only the fields it needs.
// Absent members stay empty, false or none.
struct action {
  std::string Session;  // the session the command works in
  std::string ID;       // the session to open ("" asks for a new one)
  DemoID Demo;          // a demo's source ID as sent, unchecked
  std::optional<std::vector<DemoID>> Demos;  // several, for their analyses at once
  std::string Moment;   // a moment's ID
  std::optional<std::vector<MomentRef>> Moments;  // several, for their stars at once
  std::string Folder;   // a demo folder as typed
  bool Remember = false;
  bool Selected = false;
  std::optional<int64_t> Rating;  // none when absent or null
  bool Hidden = false;
  std::string Token;    // a confirmed cleanup plan
  std::string Version;  // the version agreed to install
  // A clip recording's frame rate and format ("video" or "tga"), and its
  // seconds before the first kill and after the last; none when absent.
  std::optional<int64_t> Fps;
  std::string Format;
  std::optional<double> Before;
  std::optional<double> After;
  // The program's language as the user chose it ("en", "ru", or "" for
  // the system's); none when absent, to only read the choice.
  std::optional<std::string> Language;

  // Not in the body: the language the answer's texts are written in, from
  // the request's X-Kestrum-Language header.
  kestrum::Language ReplyLanguage = kestrum::Language::Russian;
};

// Reads the first JSON value of `body` into a fresh action: not JSON, not
// an object, a member of the wrong type (a fraction or a text for
// `rating`) fail.
Result<action> readAction(std::string_view body);

// A command's answer: members named per command holding any JSON value,
// written as one object with the keys in byte order.
class apiResponse {
 public:
  // Sets member `name` to the JSON form of `value`. A value JSON cannot
  // hold (a NaN number) is written as null.
  template <class T>
  void set(std::string_view name, const T& value) {
    auto text = json::encode(value);
    if (text) {
      text->pop_back();  // the line feed after the value
      members_.insert_or_assign(std::string(name), std::move(*text));
    } else {
      members_.insert_or_assign(std::string(name), "null");
    }
  }

  // Sets one member per field of `record`'s field table, leaving out the
  // omitEmpty ones that are empty, as the record's own JSON form would.
  template <json::Record T>
  void setFields(const T& record) {
    std::apply([&](const auto&... f) { (setField(record, f), ...); }, json::Binding<T>::fields);
  }

  // The member's JSON text, or nullptr.
  const std::string* member(std::string_view name) const;
  bool isTrue(std::string_view name) const;

  // The object followed by one line feed.
  std::string text() const;

 private:
  template <class T, class Owner, class Member>
  void setField(const T& record, const json::Field<Owner, Member>& f) {
    const Member& value = record.*f.member;
    if (f.omitEmpty && json::detail::isEmpty(value)) return;
    set(f.name, value);
  }

  std::map<std::string, std::string, std::less<>> members_;
};

// The answer object and an error, either possibly none: a command that
// fails after it set members keeps them beside the error.
struct ApiResult {
  apiResponse answer;
  std::optional<Error> error;
};

inline ApiResult commandFailed(Error error) { return {apiResponse(), std::move(error)}; }
inline ApiResult commandFailed(std::string_view message) { return commandFailed(Error(message)); }
inline ApiResult commandFailed(Message message) { return commandFailed(Error(Text(message))); }

// Puts the error of a Result or Status, if any, into `result`.
template <class R>
ApiResult& withErrorOf(ApiResult& result, const R& outcome) {
  if (!outcome) result.error = outcome.error();
  return result;
}

}  // namespace kestrum
