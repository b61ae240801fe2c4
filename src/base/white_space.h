// Unicode white space at the ends of free text (clan names, typed folders).
#pragma once

#include <string>
#include <string_view>

namespace kestrum {

// True for the code points Unicode calls white space (tab to carriage
// return, space, NEL, no-break space and the Zs/Zl/Zp separators).
bool isWhiteSpace(char32_t c);

// `s` without white space at either end. Trims at code-point boundaries; a
// byte that starts no well-formed sequence counts as a non-space character.
std::string trimSpace(std::string_view s);

}  // namespace kestrum
