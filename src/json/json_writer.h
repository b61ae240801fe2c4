// The text pieces of the product's one JSON style, appended straight to a
// string: no tree is built on the writing side, since the sessions file is
// rewritten whole on every change.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrum::json {

// Appends `text` as a JSON string: `"` `\` and control characters escaped
// (\n \r \t, the rest as \u00XX), `<` `>` `&` as \u003c \u003e \u0026 so the
// text is safe inside HTML, U+2028 and U+2029 as \u2028 and \u2029 (line
// breaks to JavaScript), and every byte that is not part of valid UTF-8
// replaced by U+FFFD.
void appendString(std::string& out, std::string_view text);

void appendInteger(std::string& out, int64_t value);
void appendUnsigned(std::string& out, uint64_t value);

// Appends the shortest text that reads back as `value`: plain decimal for
// magnitudes from 1e-6 up to 1e21 (64 as "64", 0.5 as "0.5"), exponent form
// outside ("1e+21", "1e-7"). Returns false, appending nothing, for NaN and
// the infinities, which JSON cannot hold.
bool appendDouble(std::string& out, double value);

}  // namespace kestrum::json
