// The product's JSON: one writer and one reader with fixed rules, driven by
// the field tables of json_binding.h.
//
// Writing (encode): compact text and one line feed; a record's members in
// table order, omitEmpty members left out when empty; dictionary keys in byte
// order; an absent optional, list or dictionary (std::optional, a null
// std::shared_ptr) as null, an empty list or dictionary as [] or {}; strings
// escaped as json_writer.h says; a point in time as RFC 3339.
//
// Reading (decode): only the first JSON value of the text is read. Member
// names match a field's name exactly or, failing that, without regard to
// letter case; unknown members are ignored; a member that is absent leaves
// its field as it was. null empties a list or dictionary, resets an optional
// or shared_ptr, and leaves any other field as it was. A value of the wrong
// type (text for a number, a fraction or an out-of-range number for an
// integer, ...) fails the whole read.
//
// Supported types: bool, integers, double, std::string, LocalTime, records
// (types with a Binding), and std::vector, std::map<std::string, V>,
// std::optional and std::shared_ptr of supported types.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/unicode_case.h"
#include "storage/json_binding.h"
#include "storage/json_value.h"
#include "storage/json_writer.h"
#include "storage/local_time.h"

namespace kestrum::json {

// The JSON text of `value` followed by one line feed. Fails only for values
// JSON cannot hold: a NaN or infinite double, a point in time whose zone
// offset is a day or more.
template <class T>
Result<std::string> encode(const T& value);

// Reads the first JSON value of `text` into `value` by the reading rules.
// On failure `value` may be partly filled; callers discard it.
template <class T>
Status decode(std::string_view text, T& value);

namespace detail {

template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsShared : std::false_type {};
template <class T> struct IsShared<std::shared_ptr<T>> : std::true_type {};
template <class T> struct IsMap : std::false_type {};
template <class V, class C, class A>
struct IsMap<std::map<std::string, V, C, A>> : std::true_type {};

template <class T>
inline constexpr bool isInteger = std::is_integral_v<T> && !std::is_same_v<T, bool>;

// ---- writing ----

struct Encoder {
  std::string out;
  std::string error;  // the first value that could not be written

  void fail(std::string message) {
    if (error.empty()) error = std::move(message);
  }
};

void writeDouble(Encoder& e, double value);
void writeTime(Encoder& e, const LocalTime& value);

template <class T>
bool isEmpty(const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    return !v;
  } else if constexpr (std::is_arithmetic_v<T>) {
    return v == 0;
  } else if constexpr (std::is_same_v<T, std::string> || IsVector<T>::value || IsMap<T>::value) {
    return v.empty();
  } else if constexpr (IsOptional<T>::value || IsShared<T>::value) {
    // An absent list or dictionary and an empty one are both empty; any
    // other value that is present is not, even when it is 0.
    using U = std::remove_cvref_t<decltype(*v)>;
    if constexpr (IsVector<U>::value || IsMap<U>::value) {
      return !v || v->empty();
    } else {
      return !v;
    }
  } else {
    return false;  // records and points in time are never empty
  }
}

template <class T>
void writeValue(Encoder& e, const T& v);

template <class T, class Owner, class Member>
void writeField(Encoder& e, const T& v, const Field<Owner, Member>& f, bool& first) {
  const Member& m = v.*f.member;
  if (f.omitEmpty && isEmpty(m)) return;
  if (!first) e.out.push_back(',');
  first = false;
  // Field names are plain ASCII identifiers: nothing to escape.
  e.out.push_back('"');
  e.out.append(f.name);
  e.out.append("\":");
  writeValue(e, m);
}

template <class Table, class T>
void writeFields(Encoder& e, const T& v, bool& first);

template <class T, class Base>
void writeField(Encoder& e, const T& v, Embed<Base>, bool& first) {
  writeFields<Base>(e, static_cast<const Base&>(v), first);
}

template <class Table, class T>
void writeFields(Encoder& e, const T& v, bool& first) {
  std::apply([&](const auto&... f) { (writeField(e, v, f, first), ...); }, Binding<Table>::fields);
}

template <class T>
void writeValue(Encoder& e, const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    e.out.append(v ? "true" : "false");
  } else if constexpr (isInteger<T> && std::is_signed_v<T>) {
    appendInteger(e.out, v);
  } else if constexpr (isInteger<T>) {
    appendUnsigned(e.out, v);
  } else if constexpr (std::is_same_v<T, double>) {
    writeDouble(e, v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    appendString(e.out, v);
  } else if constexpr (std::is_same_v<T, LocalTime>) {
    writeTime(e, v);
  } else if constexpr (IsOptional<T>::value || IsShared<T>::value) {
    if (v) {
      writeValue(e, *v);
    } else {
      e.out.append("null");
    }
  } else if constexpr (IsVector<T>::value) {
    e.out.push_back('[');
    bool first = true;
    for (const auto& item : v) {
      if (!first) e.out.push_back(',');
      first = false;
      writeValue(e, item);
    }
    e.out.push_back(']');
  } else if constexpr (IsMap<T>::value) {
    // std::less<std::string> compares as unsigned bytes: keys come out in
    // byte order.
    e.out.push_back('{');
    bool first = true;
    for (const auto& [key, item] : v) {
      if (!first) e.out.push_back(',');
      first = false;
      appendString(e.out, key);
      e.out.push_back(':');
      writeValue(e, item);
    }
    e.out.push_back('}');
  } else if constexpr (Record<T>) {
    e.out.push_back('{');
    bool first = true;
    writeFields<T>(e, v, first);
    e.out.push_back('}');
  } else {
    static_assert(sizeof(T) == 0, "type has no JSON form");
  }
}

// ---- reading ----

// Where the reader is, for messages like `moments[2].kills[0].tick`; lives on
// the stack of the reading calls.
struct Step {
  const Step* parent = nullptr;
  std::string_view name;  // a member's name, or empty for a list element
  size_t index = 0;
};

// What a field's type is called in messages.
template <class T>
constexpr std::string_view typeName() {
  if constexpr (std::is_same_v<T, bool>) return "boolean";
  else if constexpr (isInteger<T>) return "integer";
  else if constexpr (std::is_floating_point_v<T>) return "number";
  else if constexpr (std::is_same_v<T, std::string>) return "string";
  else if constexpr (std::is_same_v<T, LocalTime>) return "point in time";
  else if constexpr (IsVector<T>::value) return "list";
  else if constexpr (IsMap<T>::value) return "dictionary";
  else if constexpr (IsOptional<T>::value) return typeName<typename T::value_type>();
  else if constexpr (IsShared<T>::value)
    return typeName<std::remove_const_t<typename T::element_type>>();
  else return "object";
}

// "json: cannot read <what the JSON holds> into <where> of type <type>".
Error typeError(const Value& j, const Step* at, std::string_view type);
// The same for a number the integer type cannot hold.
Error rangeError(const Value& j, const Step* at, std::string_view type);
// A string that is not a point in time.
Error timeError(Error cause, const Step* at);

template <class Number>
bool fits(const Value& j, Number& out) {
  using L = std::numeric_limits<Number>;
  if (j.kind == Value::Kind::integer) {
    if constexpr (std::is_signed_v<Number>) {
      if (j.integer < L::min() || j.integer > L::max()) return false;
    } else {
      if (j.integer < 0 || static_cast<uint64_t>(j.integer) > L::max()) return false;
    }
    out = static_cast<Number>(j.integer);
    return true;
  }
  if (j.unsignedInteger > static_cast<uint64_t>(L::max())) return false;
  out = static_cast<Number>(j.unsignedInteger);
  return true;
}

template <class T>
Status readValue(const Value& j, T& v, const Step* at);

template <class T, class Owner, class Member>
bool readField(const json::Member& m, T& v, const Field<Owner, Member>& f, bool exact,
               const Step* at, Status& result) {
  if (exact ? f.name != m.name : !equalFold(f.name, m.name)) return false;
  const Step here{at, f.name};
  result = readValue(m.value, v.*f.member, &here);
  return true;
}

template <class Table, class T>
bool readMember(const json::Member& m, T& v, bool exact, const Step* at, Status& result);

template <class T, class Base>
bool readField(const json::Member& m, T& v, Embed<Base>, bool exact, const Step* at,
               Status& result) {
  return readMember<Base>(m, static_cast<Base&>(v), exact, at, result);
}

// Finds the field `m` names in the table of Table (embedded tables
// included) and reads it; false when no field has that name.
template <class Table, class T>
bool readMember(const json::Member& m, T& v, bool exact, const Step* at, Status& result) {
  return std::apply(
      [&](const auto&... f) { return (readField(m, v, f, exact, at, result) || ...); },
      Binding<Table>::fields);
}

template <class T>
Status readValue(const Value& j, T& v, const Step* at) {
  using K = Value::Kind;
  if (j.kind == K::null) {
    if constexpr (IsVector<T>::value || IsMap<T>::value) {
      v.clear();
    } else if constexpr (IsOptional<T>::value || IsShared<T>::value) {
      v.reset();
    }
    return {};
  }
  if constexpr (std::is_same_v<T, bool>) {
    if (j.kind != K::boolean) return fail(typeError(j, at, typeName<T>()));
    v = j.boolean;
  } else if constexpr (isInteger<T>) {
    if (j.kind == K::floating) {
      // A number written without fraction or exponent is an integer too
      // large for 64 bits, not a fraction.
      const bool integral = j.text.find_first_of(".eE") == std::string::npos;
      return fail(integral ? rangeError(j, at, typeName<T>()) : typeError(j, at, typeName<T>()));
    }
    if (j.kind != K::integer && j.kind != K::unsignedInteger) {
      return fail(typeError(j, at, typeName<T>()));
    }
    if (!fits(j, v)) return fail(rangeError(j, at, typeName<T>()));
  } else if constexpr (std::is_same_v<T, double>) {
    if (j.kind == K::integer) {
      v = static_cast<double>(j.integer);
    } else if (j.kind == K::unsignedInteger) {
      v = static_cast<double>(j.unsignedInteger);
    } else if (j.kind == K::floating) {
      v = j.floating;
    } else {
      return fail(typeError(j, at, typeName<T>()));
    }
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (j.kind != K::string) return fail(typeError(j, at, typeName<T>()));
    v = j.text;
  } else if constexpr (std::is_same_v<T, LocalTime>) {
    if (j.kind != K::string) return fail(typeError(j, at, typeName<T>()));
    auto time = parseRFC3339(j.text);
    if (!time) return fail(timeError(std::move(time).error(), at));
    v = *time;
  } else if constexpr (IsOptional<T>::value) {
    if (!v) v.emplace();
    return readValue(j, *v, at);
  } else if constexpr (IsShared<T>::value) {
    // Shared values may be seen by others (snapshots): read into a copy.
    using U = std::remove_const_t<typename T::element_type>;
    auto fresh = v ? std::make_shared<U>(*v) : std::make_shared<U>();
    KESTRUM_TRY(readValue(j, *fresh, at));
    v = std::move(fresh);
  } else if constexpr (IsVector<T>::value) {
    if (j.kind != K::array) return fail(typeError(j, at, typeName<T>()));
    v.clear();
    v.resize(j.items.size());
    for (size_t i = 0; i < j.items.size(); ++i) {
      const Step here{at, {}, i};
      KESTRUM_TRY(readValue(j.items[i], v[i], &here));
    }
  } else if constexpr (IsMap<T>::value) {
    if (j.kind != K::object) return fail(typeError(j, at, typeName<T>()));
    v.clear();
    for (const json::Member& m : j.members) {
      typename T::mapped_type item{};
      const Step here{at, m.name};
      KESTRUM_TRY(readValue(m.value, item, &here));
      v.insert_or_assign(m.name, std::move(item));
    }
  } else if constexpr (Record<T>) {
    if (j.kind != K::object) return fail(typeError(j, at, typeName<T>()));
    for (const json::Member& m : j.members) {
      Status result;
      if (!readMember<T>(m, v, true, at, result)) readMember<T>(m, v, false, at, result);
      KESTRUM_TRY(std::move(result));
    }
  } else {
    static_assert(sizeof(T) == 0, "type has no JSON form");
  }
  return {};
}

}  // namespace detail

template <class T>
Result<std::string> encode(const T& value) {
  // Texts of one type tend to keep their size from one write to the next
  // (the sessions file is rewritten whole on every change): reserving what
  // the last one needed spares the copies of a growing string, which
  // otherwise cost more than the writing itself for a large file.
  static std::atomic<size_t> lastSize{0};
  detail::Encoder e;
  const size_t hint = lastSize.load(std::memory_order_relaxed);
  e.out.reserve(hint + hint / 8);
  detail::writeValue(e, value);
  if (!e.error.empty()) return fail(std::move(e.error));
  e.out.push_back('\n');
  lastSize.store(e.out.size(), std::memory_order_relaxed);
  return std::move(e.out);
}

template <class T>
Status decode(std::string_view text, T& value) {
  KESTRUM_TRY_ASSIGN(const Value tree, parse(text));
  return detail::readValue(tree, value, nullptr);
}

}  // namespace kestrum::json
