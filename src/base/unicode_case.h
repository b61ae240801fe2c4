// Letter case for names and folders, by the Unicode character database
// (tables generated at build time from the installed unicode-data files).
// Text is UTF-8; a byte that does not start a valid sequence counts as
// U+FFFD, so comparisons never fail on broken names.
#pragma once

#include <string>
#include <string_view>

namespace kestrum {

// The simple lower-case mapping of one code point (itself when it has none).
char32_t lowerRune(char32_t c);

// The simple case folding (CaseFolding.txt statuses C and S) of one code
// point. Two code points are equal "without regard to letter case" exactly
// when their foldings are equal.
char32_t foldRune(char32_t c);

// `text` with every code point lower-cased; invalid bytes become U+FFFD.
// Used to order names (the demos of a folder), never to compare them.
std::string toLowerText(std::string_view text);

// True when `a` and `b` are equal under simple case folding: the program's
// one rule for "without regard to letter case". It serves saved folder paths
// (Windows folders), the ".dem" extension, and JSON member names against a
// record's field names (there only the Kelvin sign and the long s fold into
// the plain ASCII letters k and s).
bool equalFold(std::string_view a, std::string_view b);

}  // namespace kestrum
