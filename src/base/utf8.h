// The one UTF-8 decoder of the program. It accepts exactly the well-formed
// sequences of RFC 3629: no overlong forms, no surrogates (U+D800..U+DFFF),
// nothing above U+10FFFF. A byte that does not start a well-formed sequence
// is one bad byte on its own, so "\xE2\x82" is two bad bytes; callers that
// show text replace each bad byte by U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrum {

inline constexpr char32_t kReplacementRune = 0xFFFD;
// The three bytes of U+FFFD, which stand in for each bad byte.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// One decoded code point and the bytes it took: 1 to 4, or 0 when the byte
// at the position starts no well-formed sequence (`rune` is then U+FFFD and
// the caller moves on by one byte).
struct Utf8Rune {
  char32_t rune = kReplacementRune;
  size_t length = 0;
};

// Decodes the code point at text[at] (at < text.size()); the bytes past the
// end of `text` are never read. Meant for per-character loops: plain ASCII
// is decided inline.
Utf8Rune decodeMultibyteUtf8(std::string_view text, size_t at);
inline Utf8Rune decodeUtf8(std::string_view text, size_t at) {
  const auto b = static_cast<unsigned char>(text[at]);
  if (b < 0x80) return {b, 1};
  return decodeMultibyteUtf8(text, at);
}

// The length (1 to 4) of the well-formed sequence at text[at], 0 when none.
inline size_t utf8SequenceLength(std::string_view text, size_t at) { return decodeUtf8(text, at).length; }

// True for the control characters: C0 (U+0000..U+001F), DEL (U+007F) and
// C1 (U+0080..U+009F).
inline bool isControlRune(char32_t rune) { return rune < 0x20 || (rune >= 0x7F && rune <= 0x9F); }

// True when `text` holds a control character. A bad byte is not one: it
// stands for U+FFFD, as anywhere else.
bool holdsControlCharacter(std::string_view text);

// Appends the UTF-8 form of `rune`; a surrogate or a value past U+10FFFF is
// written as U+FFFD.
void appendUtf8(std::string& out, char32_t rune);

// How many UTF-16 units `text` takes on Windows: two for a code point past
// U+FFFF, one for anything else (a broken byte becomes U+FFFD).
size_t utf16Length(std::string_view text);

}  // namespace kestrum
