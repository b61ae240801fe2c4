// The parsed form of JSON text that the reader of json.h binds to records.
// Objects keep their members in document order, so that when two members
// map to one field (say "id" and "ID") the later one wins, as it would in a
// streaming reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace kestrum::json {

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

}  // namespace kestrum::json
