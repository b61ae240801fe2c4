#include "base/white_space.h"

#include <cstddef>

namespace kestrum {
namespace {

// Decodes the code point that starts at `at`; returns its length in bytes,
// or 0 when the bytes are no well-formed sequence (then it is not a space).
size_t decodeAt(std::string_view s, size_t at, char32_t& cp) {
  const auto b = static_cast<unsigned char>(s[at]);
  size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || at + len > s.size()) return 0;
  cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t i = 1; i < len; ++i) {
    const auto c = static_cast<unsigned char>(s[at + i]);
    if ((c >> 6) != 0x2) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  return len;
}

}  // namespace

bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string trimSpace(std::string_view s) {
  size_t begin = s.size();
  size_t end = 0;
  for (size_t at = 0; at < s.size();) {
    char32_t cp = 0;
    const size_t len = decodeAt(s, at, cp);
    if (len != 0 && isWhiteSpace(cp)) {
      at += len;
      continue;
    }
    if (begin == s.size()) begin = at;
    at += len == 0 ? 1 : len;
    end = at;
  }
  return begin < end ? std::string(s.substr(begin, end - begin)) : std::string();
}

}  // namespace kestrum
