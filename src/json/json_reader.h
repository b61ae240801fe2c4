// A pull reader over JSON text: the caller asks for the next value, member
// or item and reads it straight into its own fields; no tree is built. The
// binding of json.h drives it through the records' field tables.
//
// Every method returns false once the text is found wrong (a syntax error,
// nesting beyond kMaxDepth, or a failure the caller reports with fail());
// error() then holds the first failure, and the reader must not be used
// further. Strings come back with their escapes resolved and every byte
// that is not part of valid UTF-8 replaced by U+FFFD, as the writer writes
// them; an escaped surrogate without its partner becomes U+FFFD too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace kestrum::json {

// Containers nested deeper than this are refused: no file of ours comes
// near it, and it bounds the work and memory a hostile text can ask for.
inline constexpr size_t kMaxDepth = 10000;

class Reader {
 public:
  enum class Kind : uint8_t { null, boolean, number, string, array, object };

  struct Number {
    enum class Type : uint8_t {
      integer,          // fits int64_t
      unsignedInteger,  // above INT64_MAX, fits uint64_t
      bigInteger,       // written without fraction or exponent, beyond 64 bits
      fraction,         // has a fraction or an exponent; `floating` holds it
      outOfRange,       // a fraction or exponent beyond what a double holds
    };
    Type type = Type::integer;
    int64_t integer = 0;
    uint64_t unsignedInteger = 0;
    double floating = 0;
    std::string_view text;  // as written
  };

  explicit Reader(std::string_view text)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  // The kind of the next value, after white space; fails at the end of the
  // text or on a byte that cannot start a value.
  bool peek(Kind& kind);

  // Read the next value of the kind peek() gave.
  bool readNull() { return literal("null"); }
  bool readBool(bool& out);
  bool readNumber(Number& out);
  // Replaces `out` with the string's text.
  bool readString(std::string& out);
  // The string's text, pointing into the input when it needs no decoding,
  // else into the reader's scratch space: valid until the next read.
  bool readStringView(std::string_view& out);

  // Arrays: beginArray() takes the '['; then nextItem(index, more) for
  // index 0, 1, ... takes the separator and tells whether an item follows
  // (false after the closing ']').
  bool beginArray() { return enter(); }
  bool nextItem(size_t index, bool& more);

  // Objects: beginObject() takes the '{'; then nextMember(index, name, more)
  // reads the separator, the member's name (a view as readStringView gives)
  // and the ':', or the closing '}' with `more` false.
  bool beginObject() { return enter(); }
  bool nextMember(size_t index, std::string_view& name, bool& more);

  // Passes over the next value, whatever it is, checking its syntax.
  bool skipValue();

  // Raw reads, for a caller that needs the text as written (a signature
  // covers it byte for byte): readRaw() passes over the next value as
  // skipValue() does and gives its text from its first byte to its last;
  // nextRawMember() is nextMember() with the name as written between its
  // quotes, escapes unresolved. Both point into the input.
  bool readRaw(std::string_view& out);
  bool nextRawMember(size_t index, std::string_view& rawName, bool& more);

  // True when nothing but white space is left.
  bool atEnd() {
    skipSpace();
    return p_ == end_;
  }

  // Records a failure found by the caller (a value of the wrong type) and
  // returns false. Only the first failure is kept.
  bool fail(Error error);
  const Error& error() const { return error_; }
  Error takeError() { return std::move(error_); }

 private:
  void skipSpace() {
    // Compact text has none: one comparison for the usual case.
    while (p_ < end_ && static_cast<unsigned char>(*p_) <= ' ' &&
           (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) {
      ++p_;
    }
  }
  bool literal(std::string_view word);
  bool enter();
  // Takes the ',' before a member (after the first) or the closing '}'.
  bool memberSeparator(size_t index, bool& more);
  // Either the container's closing character, or a comma before every item but the first.
  bool nextOrClose(char close, size_t index, bool& more);
  // Takes the ':' after a member's name.
  bool nameSeparator();
  bool syntaxError(std::string_view what);
  bool unexpected();
  // Decodes the rest of a string whose plain start has been taken into
  // `out`, up to and including the closing quote.
  bool readStringSlow(std::string& out);
  bool skipString();

  const char* const begin_;
  const char* p_;
  const char* const end_;
  size_t depth_ = 0;  // containers open
  bool failed_ = false;
  Error error_;
  std::string scratch_;  // names that need decoding
};

}  // namespace kestrum::json
