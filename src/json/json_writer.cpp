#include "json/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "base/utf8.h"

namespace kestrum::json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Bytes below 0x80 that go out as they are.
constexpr bool isPlainAscii(uint8_t b) {
  return b >= 0x20 && b < 0x80 && b != '"' && b != '\\' && b != '<' && b != '>' && b != '&';
}

void appendEscapedAscii(std::string& out, uint8_t b) {
  switch (b) {
    case '"': out.append("\\\""); return;
    case '\\': out.append("\\\\"); return;
    case '\n': out.append("\\n"); return;
    case '\r': out.append("\\r"); return;
    case '\t': out.append("\\t"); return;
    default:
      out.append("\\u00");
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
  }
}

}  // namespace

void appendString(std::string& out, std::string_view text) {
  out.push_back('"');
  size_t runStart = 0;  // start of the bytes not yet copied
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (isPlainAscii(b)) {
      ++i;
      continue;
    }
    if (b < 0x80) {
      out.append(text, runStart, i - runStart);
      appendEscapedAscii(out, b);
      runStart = ++i;
      continue;
    }
    const size_t length = utf8SequenceLength(text, i);
    if (length == 0) {
      out.append(text, runStart, i - runStart);
      out.append(kReplacementCharacter);
      runStart = ++i;
      continue;
    }
    // U+2028 and U+2029 end a line in JavaScript string literals.
    if (length == 3 && b == 0xE2 && static_cast<uint8_t>(text[i + 1]) == 0x80 &&
        (static_cast<uint8_t>(text[i + 2]) & 0xFE) == 0xA8) {
      out.append(text, runStart, i - runStart);
      out.append(static_cast<uint8_t>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029");
      i += 3;
      runStart = i;
      continue;
    }
    i += length;
  }
  out.append(text, runStart, i - runStart);
  out.push_back('"');
}

void appendInteger(std::string& out, int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void appendUnsigned(std::string& out, uint64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

bool appendDouble(std::string& out, double value) {
  if (!std::isfinite(value)) return false;
  const double magnitude = std::fabs(value);
  const bool exponent = magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21);
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    exponent ? std::chars_format::scientific
                                             : std::chars_format::fixed);
  size_t length = static_cast<size_t>(result.ptr - buffer);
  // Small exponents drop their padding zero: "1e-7", not "1e-07".
  if (exponent && length >= 4 && buffer[length - 4] == 'e' && buffer[length - 3] == '-' &&
      buffer[length - 2] == '0') {
    buffer[length - 2] = buffer[length - 1];
    --length;
  }
  out.append(buffer, length);
  return true;
}

}  // namespace kestrum::json
