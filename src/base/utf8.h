// UTF-8 validity as the JSON writer and reader judge it: the well-formed
// sequences of RFC 3629 (no overlong forms, no surrogates, nothing above
// U+10FFFF).
#pragma once

#include <cstddef>
#include <string_view>

namespace kestrum::json {

// The length (1 to 4) of the well-formed UTF-8 sequence starting at
// text[at], or 0 when the byte there does not start one. A bad byte is then
// replaced on its own, so "\xE2\x82" becomes two replacement characters.
size_t utf8SequenceLength(std::string_view text, size_t at);

// The three bytes of U+FFFD, which stand in for each bad byte.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

}  // namespace kestrum::json
