// A point in time together with the zone offset it was seen in, written as
// RFC 3339 text ("2026-03-01T18:04:05.123+03:00"). Sessions keep the local
// time of their last change; the offset travels with it so the text a user
// sees in the file is his own clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace kestrum {

struct LocalTime {
  int64_t unixNanos = 0;      // nanoseconds since 1970-01-01T00:00:00Z
  int32_t offsetSeconds = 0;  // the zone's offset east of UTC at that time

  // The current time with the local zone's offset.
  static LocalTime now();

  bool operator==(const LocalTime&) const = default;
};

// RFC 3339 with up to nine fractional digits (trailing zeros dropped, no dot
// when none remain) and the offset, "Z" for UTC. Fails for an offset of a
// day or more, which RFC 3339 cannot express.
Result<std::string> formatRFC3339(const LocalTime& time);

// Reads the text formatRFC3339 writes; any number of fractional digits is
// accepted (digits past the ninth are dropped), "T"/"Z" in either case.
// Times outside what 64-bit nanoseconds hold (the years 1678 to 2261) fail.
Result<LocalTime> parseRFC3339(std::string_view text);

// The offset east of UTC, in seconds, of the local zone at `unixSeconds`.
// Platform-specific (local_offset_linux.cpp / local_offset_windows.cpp).
int32_t localOffsetSeconds(int64_t unixSeconds);

}  // namespace kestrum
