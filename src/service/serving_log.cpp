#include "service/serving_log.h"

#include <chrono>
#include <cstdio>

#include "platform/standard_output.h"

namespace kestrum {

std::string servingLogLine(const LocalTime& when, const std::string& message) {
  using namespace std::chrono;
  const sys_seconds local{floor<seconds>(nanoseconds(when.unixNanos)) + seconds(when.offsetSeconds)};
  const auto day = floor<days>(local);
  const year_month_day date{day};
  const hh_mm_ss clock{local - day};
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d/%02u/%02u %02d:%02d:%02d ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return stamp + message;
}

void logServingFailure(const std::string& message) {
  // Nothing is left to tell of a log line that could not be written.
  (void)writeStandardError(servingLogLine(LocalTime::now(), message) + "\n");
}

}  // namespace kestrum
