#include "base/utf8.h"

#include <cstdint>

namespace kestrum {

Utf8Rune decodeMultibyteUtf8(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t b0 = byte(at);
  size_t length = 0;
  char32_t rune = 0;
  // The second byte's range is narrower than 80..BF after a few lead bytes:
  // that is what rules out overlong forms, surrogates and code points above
  // U+10FFFF. C0, C1 and F5..FF never start a sequence.
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, rune = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, rune = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, rune = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return {};
  }
  if (text.size() - at < length) return {};
  const uint8_t b1 = byte(at + 1);
  if (b1 < low || b1 > high) return {};
  rune = (rune << 6) | (b1 & 0x3F);
  for (size_t i = 2; i < length; ++i) {
    const uint8_t b = byte(at + i);
    if (b < 0x80 || b > 0xBF) return {};
    rune = (rune << 6) | (b & 0x3F);
  }
  return {rune, length};
}

void appendUtf8(std::string& out, char32_t rune) {
  if (rune < 0x80) {
    out.push_back(static_cast<char>(rune));
  } else if (rune < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (rune >> 6)));
    out.push_back(static_cast<char>(0x80 | (rune & 0x3F)));
  } else if (rune > 0x10FFFF || (rune >= 0xD800 && rune <= 0xDFFF)) {
    out.append(kReplacementCharacter);
  } else if (rune < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (rune >> 12)));
    out.push_back(static_cast<char>(0x80 | ((rune >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (rune & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (rune >> 18)));
    out.push_back(static_cast<char>(0x80 | ((rune >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((rune >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (rune & 0x3F)));
  }
}

size_t utf16Length(std::string_view text) {
  size_t units = 0;
  for (size_t at = 0; at < text.size();) {
    const Utf8Rune rune = decodeUtf8(text, at);
    units += rune.rune > 0xFFFF ? 2 : 1;
    at += rune.length > 0 ? rune.length : 1;
  }
  return units;
}

bool holdsControlCharacter(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const Utf8Rune r = decodeUtf8(text, at);
    if (r.length != 0 && isControlRune(r.rune)) return true;
    at += r.length == 0 ? 1 : r.length;
  }
  return false;
}

}  // namespace kestrum
