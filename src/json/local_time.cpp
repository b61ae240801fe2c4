#include "json/local_time.h"

#include <chrono>
#include <cstdio>
#include <limits>

namespace kestrum {
namespace {

constexpr int64_t kNanosPerSecond = 1'000'000'000;
constexpr int64_t kSecondsPerDay = 86'400;

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Reads exactly `count` digits at text[at]; -1 when they are not all digits.
int digits(std::string_view text, size_t at, size_t count) {
  if (text.size() < at + count) return -1;
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

LocalTime LocalTime::now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  LocalTime time;
  time.unixNanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  time.offsetSeconds = localOffsetSeconds(floorDiv(time.unixNanos, kNanosPerSecond));
  return time;
}

Result<std::string> formatRFC3339(const LocalTime& time) {
  if (time.offsetSeconds <= -kSecondsPerDay || time.offsetSeconds >= kSecondsPerDay) {
    return fail("time: zone offset outside of a day");
  }
  const int64_t utcSeconds = floorDiv(time.unixNanos, kNanosPerSecond);
  const int64_t nanos = time.unixNanos - utcSeconds * kNanosPerSecond;
  const int64_t local = utcSeconds + time.offsetSeconds;
  const int64_t days = floorDiv(local, kSecondsPerDay);
  const int64_t secondOfDay = local - days * kSecondsPerDay;
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days}}};
  const int year = static_cast<int>(date.year());
  if (year < 0 || year > 9999) return fail("time: year outside of range [0,9999]");

  char buffer[48];
  const int clock = static_cast<int>(secondOfDay);
  int n = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d", year,
                        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                        clock / 3600, clock / 60 % 60, clock % 60);
  std::string text(buffer, static_cast<size_t>(n));
  if (nanos != 0) {
    n = std::snprintf(buffer, sizeof buffer, ".%09lld", static_cast<long long>(nanos));
    std::string fraction(buffer, static_cast<size_t>(n));
    while (fraction.back() == '0') fraction.pop_back();
    text += fraction;
  }
  if (time.offsetSeconds == 0) {
    text.push_back('Z');
  } else {
    const int offsetMinutes = time.offsetSeconds / 60;
    const int magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    n = std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", offsetMinutes < 0 ? '-' : '+',
                      magnitude / 60, magnitude % 60);
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

Result<LocalTime> parseRFC3339(std::string_view text) {
  const auto bad = [&] {
    return fail("time: cannot read \"" + std::string(text) + "\" as RFC 3339");
  };
  // 2006-01-02T15:04:05
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' ||
      (text[10] != 'T' && text[10] != 't') || text[13] != ':' || text[16] != ':') {
    return bad();
  }
  const int year = digits(text, 0, 4);
  const int month = digits(text, 5, 2);
  const int day = digits(text, 8, 2);
  const int hour = digits(text, 11, 2);
  const int minute = digits(text, 14, 2);
  const int second = digits(text, 17, 2);
  if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) return bad();
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok() || hour > 23 || minute > 59 || second > 59) return bad();

  size_t at = 19;
  int64_t nanos = 0;
  if (text[at] == '.' || text[at] == ',') {
    ++at;
    const size_t first = at;
    int64_t scale = kNanosPerSecond;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      if (scale > 1) {
        scale /= 10;
        nanos += (text[at] - '0') * scale;
      }
      ++at;
    }
    if (at == first) return bad();
  }

  int offset = 0;
  if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
    ++at;
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    const int offsetHour = digits(text, at + 1, 2);
    const int offsetMinute = digits(text, at + 4, 2);
    if (offsetHour < 0 || offsetMinute < 0 || text[at + 3] != ':' || offsetHour > 23 ||
        offsetMinute > 59) {
      return bad();
    }
    offset = (offsetHour * 60 + offsetMinute) * 60 * (text[at] == '-' ? -1 : 1);
    at += 6;
  } else {
    return bad();
  }
  if (at != text.size()) return bad();

  const int64_t days = std::chrono::sys_days{date}.time_since_epoch().count();
  const int64_t seconds = days * kSecondsPerDay + hour * 3600 + minute * 60 + second - offset;
  // Nanoseconds in 64 bits reach from 1677 to 2262.
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / kNanosPerSecond - 1;
  if (seconds < -kLimit || seconds > kLimit) {
    return fail("time: \"" + std::string(text) + "\" is out of range");
  }
  return LocalTime{seconds * kNanosPerSecond + nanos, offset};
}

}  // namespace kestrum
