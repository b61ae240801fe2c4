#include "base/white_space.h"

#include "base/utf8.h"

namespace kestrum {

bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string trimSpace(std::string_view s) {
  size_t begin = s.size();
  size_t end = 0;
  for (size_t at = 0; at < s.size();) {
    const Utf8Rune r = decodeUtf8(s, at);
    if (r.length != 0 && isWhiteSpace(r.rune)) {
      at += r.length;
      continue;
    }
    if (begin == s.size()) begin = at;
    at += r.length == 0 ? 1 : r.length;
    end = at;
  }
  return begin < end ? std::string(s.substr(begin, end - begin)) : std::string();
}

}  // namespace kestrum
