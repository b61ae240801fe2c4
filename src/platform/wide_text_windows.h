// UTF-8 <-> UTF-16 for the Windows API. Malformed input (invalid UTF-8, an
// unpaired surrogate) becomes U+FFFD rather than failing: the texts are
// messages and arguments, and a replaced character is better than none.
#pragma once

#include <string>
#include <string_view>

namespace kestrum {

std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);

// False when `text` holds a surrogate without its partner: such a name has no
// UTF-8 spelling, and converted and back it names another file.
bool wellFormedUtf16(std::wstring_view text);

}  // namespace kestrum
