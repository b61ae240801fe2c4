// The product's JSON: one writer and one reader with fixed rules, driven by
// the field tables of json_binding.h.
//
// Writing (encode): compact text and one line feed; a record's members in
// table order, omitEmpty members left out when empty; dictionary keys in byte
// order; an absent optional, list or dictionary (std::optional, a null
// std::shared_ptr) as null, an empty list or dictionary as [] or {}; strings
// escaped as json_writer.h says; a point in time as RFC 3339.
//
// Reading (decode): a pull reader (json_reader.h) reads the text straight
// into the value, no tree in between; only the first JSON value of the text
// is read, and containers nest at most kMaxDepth deep. Member
// names match a field's name exactly or, failing that, without regard to
// letter case; unknown members are ignored; a member that is absent leaves
// its field as it was. null empties a list or dictionary, resets an optional
// or shared_ptr, and leaves any other field as it was. A value of the wrong
// type (text for a number, a fraction or an out-of-range number for an
// integer, ...) fails the whole read.
//
// Supported types: bool, integers, double, std::string, LocalTime, text
// values (TextValue: a type kept as its text, such as DemoID), records
// (types with a Binding), and std::vector, std::map<std::string, V>,
// std::optional and std::shared_ptr of supported types.
#pragma once

#include <array>
#include <concepts>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/unicode_case.h"
#include "json/json_binding.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "json/local_time.h"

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

// A value whose JSON form is a string: written as text(), read back as
// T::unchecked(text), so any string reads; the type's own checks apply where
// it is used.
template <class T>
concept TextValue = requires(const T& v, std::string_view s) {
  { v.text() } -> std::convertible_to<const std::string&>;
  { T::unchecked(s) } -> std::same_as<T>;
};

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
  } else if constexpr (TextValue<T>) {
    return v.text().empty();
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
  } else if constexpr (TextValue<T>) {
    appendString(e.out, v.text());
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
  else if constexpr (std::is_same_v<T, std::string> || TextValue<T>) return "string";
  else if constexpr (std::is_same_v<T, LocalTime>) return "point in time";
  else if constexpr (IsVector<T>::value) return "list";
  else if constexpr (IsMap<T>::value) return "dictionary";
  else if constexpr (IsOptional<T>::value) return typeName<typename T::value_type>();
  else if constexpr (IsShared<T>::value)
    return typeName<std::remove_const_t<typename T::element_type>>();
  else return "object";
}

// Fails `r` with "json: cannot read <what the JSON holds> into <where> of
// type <type>"; a number is read first so that the message can show it.
bool typeError(Reader& r, Reader::Kind kind, const Step* at, std::string_view type);
// The same for a number already read (a fraction for an integer).
bool numberTypeError(Reader& r, std::string_view number, const Step* at, std::string_view type);
// "json: number <n> is out of range for <where> of type <type>".
bool rangeError(Reader& r, std::string_view number, const Step* at, std::string_view type);
// A string that is not a point in time.
bool timeError(Reader& r, Error cause, const Step* at);

// A field's name (never empty) against a member's name, byte for byte:
// length and first byte first, as most names differ there.
inline bool sameName(std::string_view field, std::string_view name) {
  return field.size() == name.size() && field[0] == name[0] &&
         std::memcmp(field.data(), name.data(), field.size()) == 0;
}

template <class Number>
bool fits(const Reader::Number& n, Number& out) {
  using L = std::numeric_limits<Number>;
  if (n.type == Reader::Number::Type::integer) {
    if constexpr (std::is_signed_v<Number>) {
      if (n.integer < L::min() || n.integer > L::max()) return false;
    } else {
      if (n.integer < 0 || static_cast<uint64_t>(n.integer) > L::max()) return false;
    }
    out = static_cast<Number>(n.integer);
    return true;
  }
  if (n.unsignedInteger > static_cast<uint64_t>(L::max())) return false;
  out = static_cast<Number>(n.unsignedInteger);
  return true;
}

template <class T>
bool readValue(Reader& r, T& v, const Step* at);

// A record's fields with the tables it embeds spliced in at their place,
// in table order: one flat list to look a member's name up in.
template <class Table>
constexpr auto flatFields();

template <class Owner, class Member>
constexpr auto flatPart(const Field<Owner, Member>& f) {
  return std::make_tuple(f);
}

template <class Base>
constexpr auto flatPart(Embed<Base>) {
  return flatFields<Base>();
}

template <class Table>
constexpr auto flatFields() {
  return std::apply([](const auto&... f) { return std::tuple_cat(flatPart(f)...); },
                    Binding<Table>::fields);
}

template <class T>
inline constexpr auto kFlatFields = flatFields<T>();

template <class T>
inline constexpr auto kFieldNames = std::apply(
    [](const auto&... f) { return std::array<std::string_view, sizeof...(f)>{f.name...}; },
    kFlatFields<T>);

template <size_t N>
consteval bool distinctNames(const std::array<std::string_view, N>& names) {
  for (size_t i = 0; i < N; ++i) {
    for (size_t j = i + 1; j < N; ++j) {
      if (names[i] == names[j]) return false;
    }
  }
  return true;
}

inline constexpr size_t kNoField = static_cast<size_t>(-1);

// The field a member's name names: the one of exactly that name, else the
// first in table order equal to it without regard to letter case, else
// kNoField. Our writer puts members in table order, so the exact search
// starts at `hint`, the field after the one found last.
inline size_t findField(std::span<const std::string_view> names, std::string_view name,
                        size_t hint) {
  const size_t n = names.size();
  for (size_t k = 0; k < n; ++k) {
    size_t i = hint + k;
    if (i >= n) i -= n;
    if (sameName(names[i], name)) return i;
  }
  for (size_t i = 0; i < n; ++i) {
    if (equalFold(names[i], name)) return i;
  }
  return kNoField;
}

// Reads the member's value into the field at flat index `index`; false
// only when reading failed.
template <class T, size_t... I>
bool readFieldAt(Reader& r, size_t index, T& v, const Step* at, std::index_sequence<I...>) {
  bool ok = true;
  (void)((index == I && (ok = [&] {
            const auto& f = std::get<I>(kFlatFields<T>);
            const Step here{at, f.name};
            return readValue(r, v.*f.member, &here);
          }(), true)) || ...);
  return ok;
}

template <class T>
bool readValue(Reader& r, T& v, const Step* at) {
  using K = Reader::Kind;
  K kind;
  if (!r.peek(kind)) return false;
  if (kind == K::null) {
    if constexpr (IsVector<T>::value || IsMap<T>::value) {
      v.clear();
    } else if constexpr (IsOptional<T>::value || IsShared<T>::value) {
      v.reset();
    }
    return r.readNull();
  }
  if constexpr (std::is_same_v<T, bool>) {
    if (kind != K::boolean) return typeError(r, kind, at, typeName<T>());
    return r.readBool(v);
  } else if constexpr (isInteger<T>) {
    if (kind != K::number) return typeError(r, kind, at, typeName<T>());
    Reader::Number n;
    if (!r.readNumber(n)) return false;
    using Type = Reader::Number::Type;
    if (n.type == Type::fraction || n.type == Type::outOfRange) {
      return numberTypeError(r, n.text, at, typeName<T>());
    }
    if (n.type == Type::bigInteger || !fits(n, v)) return rangeError(r, n.text, at, typeName<T>());
    return true;
  } else if constexpr (std::is_same_v<T, double>) {
    if (kind != K::number) return typeError(r, kind, at, typeName<T>());
    Reader::Number n;
    if (!r.readNumber(n)) return false;
    switch (n.type) {
      case Reader::Number::Type::integer: v = static_cast<double>(n.integer); break;
      case Reader::Number::Type::unsignedInteger: v = static_cast<double>(n.unsignedInteger); break;
      case Reader::Number::Type::outOfRange: return rangeError(r, n.text, at, typeName<T>());
      default: v = n.floating;
    }
    return true;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (kind != K::string) return typeError(r, kind, at, typeName<T>());
    return r.readString(v);
  } else if constexpr (TextValue<T>) {
    if (kind != K::string) return typeError(r, kind, at, typeName<T>());
    std::string_view text;
    if (!r.readStringView(text)) return false;
    v = T::unchecked(text);
    return true;
  } else if constexpr (std::is_same_v<T, LocalTime>) {
    if (kind != K::string) return typeError(r, kind, at, typeName<T>());
    std::string_view text;
    if (!r.readStringView(text)) return false;
    auto time = parseRFC3339(text);
    if (!time) return timeError(r, std::move(time).error(), at);
    v = *time;
    return true;
  } else if constexpr (IsOptional<T>::value) {
    if (!v) v.emplace();
    return readValue(r, *v, at);
  } else if constexpr (IsShared<T>::value) {
    // Shared values may be seen by others (snapshots): read into a copy.
    using U = std::remove_const_t<typename T::element_type>;
    auto fresh = v ? std::make_shared<U>(*v) : std::make_shared<U>();
    if (!readValue(r, *fresh, at)) return false;
    v = std::move(fresh);
    return true;
  } else if constexpr (IsVector<T>::value) {
    if (kind != K::array) return typeError(r, kind, at, typeName<T>());
    v.clear();
    if (!r.beginArray()) return false;
    for (size_t i = 0;; ++i) {
      bool more;
      if (!r.nextItem(i, more)) return false;
      if (!more) return true;
      const Step here{at, {}, i};
      if (!readValue(r, v.emplace_back(), &here)) return false;
    }
  } else if constexpr (IsMap<T>::value) {
    if (kind != K::object) return typeError(r, kind, at, typeName<T>());
    v.clear();
    if (!r.beginObject()) return false;
    for (size_t i = 0;; ++i) {
      std::string_view name;
      bool more;
      if (!r.nextMember(i, name, more)) return false;
      if (!more) return true;
      // Read in place. Keys come sorted from our own writer, so the end is
      // the right place to insert; a repeated key starts afresh, and the
      // later value wins.
      const size_t before = v.size();
      auto it = v.try_emplace(v.end(), std::string(name));
      if (v.size() == before) it->second = typename T::mapped_type{};
      const Step here{at, it->first};
      if (!readValue(r, it->second, &here)) return false;
    }
  } else if constexpr (Record<T>) {
    constexpr const auto& names = kFieldNames<T>;
    static_assert(distinctNames(names), "two fields of a record share a name");
    if (kind != K::object) return typeError(r, kind, at, typeName<T>());
    if (!r.beginObject()) return false;
    size_t hint = 0;
    for (size_t i = 0;; ++i) {
      std::string_view name;
      bool more;
      if (!r.nextMember(i, name, more)) return false;
      if (!more) return true;
      const size_t field = findField(names, name, hint);
      if (field == kNoField) {
        if (!r.skipValue()) return false;
        continue;
      }
      hint = field + 1;
      if (!readFieldAt(r, field, v, at, std::make_index_sequence<kFieldNames<T>.size()>())) return false;
    }
  } else {
    static_assert(sizeof(T) == 0, "type has no JSON form");
  }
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
  Reader reader(text);
  if (!detail::readValue(reader, value, nullptr)) return fail(reader.takeError());
  return {};
}

}  // namespace kestrum::json
