// The JSON reader the product used before its pull reader, kept as the
// benchmark's peer: nlohmann-json's SAX parser builds a tree of values in
// document order, which is then bound to the records through the same field
// tables. Only the benchmark builds it; the messages of its errors are
// shortened.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "json/json.h"

namespace kestrum::bench::tree {

using namespace kestrum::json;
using kestrum::json::detail::IsMap;
using kestrum::json::detail::IsOptional;
using kestrum::json::detail::IsShared;
using kestrum::json::detail::IsVector;
using kestrum::json::detail::isInteger;

struct Member;

struct Value {
  enum class Kind : uint8_t {
    null, boolean, integer, unsignedInteger, floating, string, array, object
  };

  Kind kind = Kind::null;
  bool boolean = false;
  int64_t integer = 0;            // Kind::integer
  uint64_t unsignedInteger = 0;   // Kind::unsignedInteger: above INT64_MAX only
  double floating = 0;            // Kind::floating
  // Kind::string: the text. Kind::floating: the number as written, so that
  // an error can tell a fraction from an integer too large for 64 bits.
  std::string text;
  std::vector<Value> items;       // Kind::array
  std::vector<Member> members;    // Kind::object, in document order
};

struct Member {
  std::string name;
  Value value;
};

// Parses the first JSON value of `text`; whatever follows it is not looked
// at. Bytes that are not valid UTF-8 are read as U+FFFD, as the writer
// writes them. Fails on a syntax error, when `text` holds no value, or when
// arrays and objects nest more than 10000 deep.
Result<Value> parse(std::string_view text);

// The kind as a reader's error names it: "string", "number", "object", ...
std::string_view kindName(const Value& value);


Result<Value> parse(std::string_view text);

namespace detail {

inline Error typeError(const Value&, const struct Step*, std::string_view type) {
  return Error("json: cannot read into a value of type " + std::string(type));
}
inline Error rangeError(const Value&, const struct Step*, std::string_view type) {
  return Error("json: number out of range for type " + std::string(type));
}
inline Error timeError(Error cause, const struct Step*) {
  return Error::wrap("json: not a point in time: %w", std::move(cause));
}
using kestrum::equalFold;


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
  else if constexpr (std::is_same_v<T, std::string> || TextValue<T>) return "string";
  else if constexpr (std::is_same_v<T, LocalTime>) return "point in time";
  else if constexpr (IsVector<T>::value) return "list";
  else if constexpr (IsMap<T>::value) return "dictionary";
  else if constexpr (IsOptional<T>::value) return typeName<typename T::value_type>();
  else if constexpr (IsShared<T>::value)
    return typeName<std::remove_const_t<typename T::element_type>>();
  else return "object";
}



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
bool readField(const tree::Member& m, T& v, const Field<Owner, Member>& f, bool exact,
               const Step* at, Status& result) {
  if (exact ? f.name != m.name : !equalFold(f.name, m.name)) return false;
  const Step here{at, f.name};
  result = readValue(m.value, v.*f.member, &here);
  return true;
}

template <class Table, class T>
bool readMember(const tree::Member& m, T& v, bool exact, const Step* at, Status& result);

template <class T, class Base>
bool readField(const tree::Member& m, T& v, Embed<Base>, bool exact, const Step* at,
               Status& result) {
  return readMember<Base>(m, static_cast<Base&>(v), exact, at, result);
}

// Finds the field `m` names in the table of Table (embedded tables
// included) and reads it; false when no field has that name.
template <class Table, class T>
bool readMember(const tree::Member& m, T& v, bool exact, const Step* at, Status& result) {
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
  } else if constexpr (TextValue<T>) {
    if (j.kind != K::string) return fail(typeError(j, at, typeName<T>()));
    v = T::unchecked(j.text);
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
    for (const tree::Member& m : j.members) {
      typename T::mapped_type item{};
      const Step here{at, m.name};
      KESTRUM_TRY(readValue(m.value, item, &here));
      v.insert_or_assign(m.name, std::move(item));
    }
  } else if constexpr (Record<T>) {
    if (j.kind != K::object) return fail(typeError(j, at, typeName<T>()));
    for (const tree::Member& m : j.members) {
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
Status decode(std::string_view text, T& value) {
  KESTRUM_TRY_ASSIGN(const Value tree, parse(text));
  return detail::readValue(tree, value, nullptr);
}

}  // namespace kestrum::bench::tree
