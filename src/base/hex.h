// Hexadecimal text: the release manifest's checksum, the built-in public
// key, the demo identifiers and the page key are written in it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum {

// The bytes of `text`: hex digits in either case, an even count. Empty when
// the text is empty or not hexadecimal.
std::vector<uint8_t> decodeHex(std::string_view text);

// Lower-case hex digits of `bytes`.
std::string encodeHex(std::span<const uint8_t> bytes);

}  // namespace kestrum
