// JSON text taken as written rather than decoded, for the release manifest,
// whose signature covers one member's text byte for byte: the exact bytes of
// one member's value, and the text with the whitespace between tokens taken
// out. The syntax and the nesting limit are the reader's (json_reader.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrum::json {

// True when `text` is exactly one JSON value, with nothing but whitespace
// around it.
bool isJSONText(std::string_view text);

// The raw text of the top-level member `name` of the JSON object `text`,
// byte for byte as written. The member is matched like the record reader
// matches: the exact name or, failing that, without regard to ASCII letter
// case; when several members match, the last one wins. None when `text` is
// not one valid JSON object or has no such member.
std::optional<std::string_view> rawMember(std::string_view text, std::string_view name);

// `text` with every space, tab, carriage return and line feed outside
// strings removed; everything else stays as written. Does not check that
// the result is JSON.
std::string compactJSON(std::string_view text);

}  // namespace kestrum::json
