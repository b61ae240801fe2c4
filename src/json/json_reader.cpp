#include "json/json_reader.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "base/utf8.h"

namespace kestrum::json {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes a string holds that need no decoding: not the quote, not the
// backslash, no control character and plain ASCII.
bool isPlain(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x20 && b < 0x80 && c != '"' && c != '\\';
}

// The first byte from `p` on that is not plain, or `end`. Eight bytes at a
// time while they are all plain: strings make up most of every file.
const char* plainRun(const char* p, const char* end) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  while (end - p >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    const uint64_t quote = w ^ (kOnes * '"');
    const uint64_t backslash = w ^ (kOnes * '\\');
    // When every byte is below 0x80, a subtraction sets a byte's high bit
    // only where that byte is below what is subtracted: below 0x20, or zero
    // in `quote` or `backslash` (a quote or a backslash in `w`). A borrow
    // reaches higher bytes only from such a byte.
    const uint64_t special = ((w - kOnes * 0x20) | (quote - kOnes) | (backslash - kOnes) | w) & kHigh;
    if (special != 0) {
      // The lowest marked byte is the first one that is not plain (marks
      // above it may come from its borrow); in memory order on a
      // little-endian machine.
      if constexpr (std::endian::native == std::endian::little) {
        return p + std::countr_zero(special) / 8;
      }
      break;
    }
    p += 8;
  }
  while (p < end && isPlain(*p)) ++p;
  return p;
}

}  // namespace

bool Reader::fail(Error error) {
  if (!failed_) {
    failed_ = true;
    error_ = std::move(error);
  }
  return false;
}

bool Reader::syntaxError(std::string_view what) {
  std::string message = "json: syntax error at offset ";
  message.append(std::to_string(p_ - begin_));
  message.append(": ");
  message.append(what);
  return fail(Error(std::move(message)));
}

bool Reader::unexpected() {
  if (p_ >= end_) return syntaxError("unexpected end of input");
  const auto b = static_cast<unsigned char>(*p_);
  std::string what = "unexpected ";
  if (b >= 0x20 && b < 0x7F) {
    what.push_back('\'');
    what.push_back(static_cast<char>(b));
    what.push_back('\'');
  } else {
    static constexpr char kHex[] = "0123456789abcdef";
    what.append("byte 0x");
    what.push_back(kHex[b >> 4]);
    what.push_back(kHex[b & 0xF]);
  }
  return syntaxError(what);
}

bool Reader::peek(Kind& kind) {
  skipSpace();
  if (p_ >= end_) return unexpected();
  switch (*p_) {
    case '{': kind = Kind::object; return true;
    case '[': kind = Kind::array; return true;
    case '"': kind = Kind::string; return true;
    case 't':
    case 'f': kind = Kind::boolean; return true;
    case 'n': kind = Kind::null; return true;
    default:
      if (*p_ == '-' || isDigit(*p_)) {
        kind = Kind::number;
        return true;
      }
      return unexpected();
  }
}

bool Reader::literal(std::string_view word) {
  skipSpace();
  if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) {
    // Point at the first byte that differs.
    for (size_t i = 0; i < word.size() && p_ < end_ && *p_ == word[i]; ++i) ++p_;
    return unexpected();
  }
  p_ += word.size();
  return true;
}

bool Reader::readBool(bool& out) {
  skipSpace();
  if (p_ < end_ && *p_ == 't') {
    out = true;
    return literal("true");
  }
  out = false;
  return literal("false");
}

bool Reader::readNumber(Number& out) {
  skipSpace();
  const char* const start = p_;
  const bool negative = p_ < end_ && *p_ == '-';
  if (negative) ++p_;
  if (p_ >= end_ || !isDigit(*p_)) return unexpected();
  uint64_t magnitude = 0;
  bool overflow = false;
  if (*p_ == '0') {
    ++p_;
  } else {
    // Up to 19 digits cannot overflow 64 bits; only longer numbers need the
    // check on every digit.
    const char* const safeEnd = end_ - p_ > 19 ? p_ + 19 : end_;
    for (; p_ < safeEnd && isDigit(*p_); ++p_) magnitude = magnitude * 10 + static_cast<uint64_t>(*p_ - '0');
    for (; p_ < end_ && isDigit(*p_); ++p_) {
      const auto digit = static_cast<uint64_t>(*p_ - '0');
      if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) overflow = true;
      magnitude = magnitude * 10 + digit;
    }
  }
  bool integral = true;
  if (p_ < end_ && *p_ == '.') {
    ++p_;
    if (p_ >= end_ || !isDigit(*p_)) return unexpected();
    while (p_ < end_ && isDigit(*p_)) ++p_;
    integral = false;
  }
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (p_ >= end_ || !isDigit(*p_)) return unexpected();
    while (p_ < end_ && isDigit(*p_)) ++p_;
    integral = false;
  }
  out.text = std::string_view(start, static_cast<size_t>(p_ - start));

  using Type = Number::Type;
  constexpr uint64_t kInt64Max = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (integral && !overflow) {
    if (!negative && magnitude <= kInt64Max) {
      out.type = Type::integer;
      out.integer = static_cast<int64_t>(magnitude);
      return true;
    }
    if (!negative) {
      out.type = Type::unsignedInteger;
      out.unsignedInteger = magnitude;
      return true;
    }
    if (magnitude <= kInt64Max + 1) {
      out.type = Type::integer;
      // -(2^63) without overflowing on the way.
      out.integer = magnitude == kInt64Max + 1 ? std::numeric_limits<int64_t>::min()
                                                : -static_cast<int64_t>(magnitude);
      return true;
    }
  }
  out.type = integral ? Type::bigInteger : Type::fraction;
  const auto parsed = std::from_chars(start, p_, out.floating);
  if (parsed.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: strtod tells which, giving the
    // nearest value (0 or a subnormal for the small ones, which are fine).
    const std::string copy(out.text);
    out.floating = std::strtod(copy.c_str(), nullptr);
    if (std::isinf(out.floating)) out.type = Type::outOfRange;
  }
  return true;
}

bool Reader::readString(std::string& out) {
  skipSpace();
  if (p_ >= end_ || *p_ != '"') return unexpected();
  const char* const start = ++p_;
  p_ = plainRun(p_, end_);
  out.assign(start, static_cast<size_t>(p_ - start));
  if (p_ < end_ && *p_ == '"') {
    ++p_;
    return true;
  }
  return readStringSlow(out);
}

bool Reader::readStringView(std::string_view& out) {
  skipSpace();
  if (p_ >= end_ || *p_ != '"') return unexpected();
  const char* const start = ++p_;
  p_ = plainRun(p_, end_);
  if (p_ < end_ && *p_ == '"') {
    out = std::string_view(start, static_cast<size_t>(p_ - start));
    ++p_;
    return true;
  }
  scratch_.assign(start, static_cast<size_t>(p_ - start));
  if (!readStringSlow(scratch_)) return false;
  out = scratch_;
  return true;
}

bool Reader::readStringSlow(std::string& out) {
  const std::string_view all(begin_, static_cast<size_t>(end_ - begin_));
  while (p_ < end_) {
    const char* const run = p_;
    p_ = plainRun(p_, end_);
    out.append(run, static_cast<size_t>(p_ - run));
    if (p_ >= end_) break;
    const auto b = static_cast<unsigned char>(*p_);
    if (b == '"') {
      ++p_;
      return true;
    }
    if (b >= 0x80) {
      const size_t length = utf8SequenceLength(all, static_cast<size_t>(p_ - begin_));
      if (length == 0) {
        out.append(kReplacementCharacter);
        ++p_;
      } else {
        out.append(p_, length);
        p_ += length;
      }
      continue;
    }
    if (b < 0x20) return syntaxError("control character in string");
    // A backslash.
    if (end_ - p_ < 2) break;
    const char e = p_[1];
    p_ += 2;
    switch (e) {
      case '"': out.push_back('"'); continue;
      case '\\': out.push_back('\\'); continue;
      case '/': out.push_back('/'); continue;
      case 'b': out.push_back('\b'); continue;
      case 'f': out.push_back('\f'); continue;
      case 'n': out.push_back('\n'); continue;
      case 'r': out.push_back('\r'); continue;
      case 't': out.push_back('\t'); continue;
      case 'u': break;
      default:
        p_ -= 1;
        return syntaxError("invalid escape in string");
    }
    const auto hex4 = [&](uint32_t& value) {
      if (end_ - p_ < 4) return false;
      value = 0;
      for (int i = 0; i < 4; ++i) {
        const int h = hexValue(p_[i]);
        if (h < 0) return false;
        value = value << 4 | static_cast<uint32_t>(h);
      }
      p_ += 4;
      return true;
    };
    uint32_t cp = 0;
    if (!hex4(cp)) return syntaxError("invalid \\u escape in string");
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // A high surrogate counts only with the low one right after it.
      uint32_t low = 0;
      const char* const here = p_;
      if (end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
        p_ += 2;
        if (hex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        } else {
          p_ = here;
          cp = 0xFFFD;
        }
      } else {
        cp = 0xFFFD;
      }
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    appendUtf8(out, cp);
  }
  return syntaxError("unexpected end of input in string");
}

bool Reader::skipString() {
  skipSpace();
  if (p_ >= end_ || *p_ != '"') return unexpected();
  ++p_;
  while (p_ < end_) {
    p_ = plainRun(p_, end_);
    if (p_ >= end_) break;
    const auto b = static_cast<unsigned char>(*p_);
    if (b == '"') {
      ++p_;
      return true;
    }
    if (b < 0x20) return syntaxError("control character in string");
    if (b != '\\') {
      ++p_;
      continue;
    }
    if (end_ - p_ < 2) break;
    const char e = p_[1];
    if (e == 'u') {
      if (end_ - p_ < 6) break;
      for (int i = 2; i < 6; ++i) {
        if (hexValue(p_[i]) < 0) return syntaxError("invalid \\u escape in string");
      }
      p_ += 6;
      continue;
    }
    if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
      ++p_;
      return syntaxError("invalid escape in string");
    }
    p_ += 2;
  }
  return syntaxError("unexpected end of input in string");
}

bool Reader::enter() {
  skipSpace();
  if (depth_ >= kMaxDepth) return syntaxError("exceeded max depth");
  ++depth_;
  ++p_;  // the '[' or '{' peek() saw
  return true;
}

bool Reader::nextItem(size_t index, bool& more) { return nextOrClose(']', index, more); }

bool Reader::memberSeparator(size_t index, bool& more) { return nextOrClose('}', index, more); }

bool Reader::nextOrClose(char close, size_t index, bool& more) {
  skipSpace();
  if (p_ < end_ && *p_ == close) {
    ++p_;
    --depth_;
    more = false;
    return true;
  }
  if (index > 0) {
    if (p_ >= end_ || *p_ != ',') return unexpected();
    ++p_;
  }
  more = true;
  return true;
}

bool Reader::nameSeparator() {
  skipSpace();
  if (p_ >= end_ || *p_ != ':') return unexpected();
  ++p_;
  return true;
}

bool Reader::nextMember(size_t index, std::string_view& name, bool& more) {
  if (!memberSeparator(index, more)) return false;
  if (!more) return true;
  return readStringView(name) && nameSeparator();
}

bool Reader::nextRawMember(size_t index, std::string_view& rawName, bool& more) {
  if (!memberSeparator(index, more)) return false;
  if (!more) return true;
  skipSpace();
  const char* const start = p_ + 1;
  if (!skipString()) return false;
  rawName = std::string_view(start, static_cast<size_t>(p_ - 1 - start));
  return nameSeparator();
}

bool Reader::readRaw(std::string_view& out) {
  skipSpace();
  const char* const start = p_;
  if (!skipValue()) return false;
  out = std::string_view(start, static_cast<size_t>(p_ - start));
  return true;
}

bool Reader::skipValue() {
  // Iterative, so that deep nesting costs no stack: `open` holds the
  // containers entered here, innermost last ('{' or '[').
  std::string open;
  bool wantValue = true;
  for (;;) {
    if (wantValue) {
      Kind kind;
      if (!peek(kind)) return false;
      switch (kind) {
        case Kind::null: if (!readNull()) return false; break;
        case Kind::boolean: {
          bool ignored;
          if (!readBool(ignored)) return false;
          break;
        }
        case Kind::number: {
          Number ignored;
          if (!readNumber(ignored)) return false;
          break;
        }
        case Kind::string: if (!skipString()) return false; break;
        case Kind::array:
        case Kind::object: {
          const char bracket = *p_;
          if (!enter()) return false;
          open.push_back(bracket);
          skipSpace();
          if (p_ < end_ && *p_ == (bracket == '{' ? '}' : ']')) {
            ++p_;
            --depth_;
            open.pop_back();
            break;
          }
          if (bracket == '{') {
            if (!skipString()) return false;
            skipSpace();
            if (p_ >= end_ || *p_ != ':') return unexpected();
            ++p_;
          }
          continue;  // the first item or member's value
        }
      }
    }
    // After a value: close the containers it ends, or go on to the next item.
    if (open.empty()) return true;
    skipSpace();
    if (p_ >= end_) return unexpected();
    if (*p_ == (open.back() == '{' ? '}' : ']')) {
      ++p_;
      --depth_;
      open.pop_back();
      wantValue = false;
      continue;
    }
    if (*p_ != ',') return unexpected();
    ++p_;
    if (open.back() == '{') {
      if (!skipString()) return false;
      skipSpace();
      if (p_ >= end_ || *p_ != ':') return unexpected();
      ++p_;
    }
    wantValue = true;
  }
}

}  // namespace kestrum::json
