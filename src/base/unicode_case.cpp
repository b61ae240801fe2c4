#include "base/unicode_case.h"

#include <algorithm>
#include <cstdint>

#include "base/utf8.h"

namespace kestrum {
namespace {

struct CasePair {
  char32_t from;
  char32_t to;
};

// kLowerPairs and kFoldPairs, sorted by `from`.
#include "unicode_case_tables.inc"

char32_t lookup(const CasePair* begin, const CasePair* end, char32_t c) {
  const CasePair* it =
      std::lower_bound(begin, end, c, [](const CasePair& p, char32_t v) { return p.from < v; });
  return it != end && it->from == c ? it->to : c;
}

// Decodes the code point at text[i] and advances i; a bad byte yields
// U+FFFD and advances by one.
char32_t nextRune(std::string_view text, size_t& i) {
  const Utf8Rune r = decodeUtf8(text, i);
  i += r.length == 0 ? 1 : r.length;
  return r.rune;
}

}  // namespace

char32_t lowerRune(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  return lookup(std::begin(kLowerPairs), std::end(kLowerPairs), c);
}

char32_t foldRune(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  return lookup(std::begin(kFoldPairs), std::end(kFoldPairs), c);
}

std::string toLowerText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) appendUtf8(out, lowerRune(nextRune(text, i)));
  return out;
}

bool equalFold(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[j]);
    if (x < 0x80 && y < 0x80) {  // the common case: JSON member names, most folders
      if (foldRune(x) != foldRune(y)) return false;
      ++i, ++j;
      continue;
    }
    if (foldRune(nextRune(a, i)) != foldRune(nextRune(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

}  // namespace kestrum
