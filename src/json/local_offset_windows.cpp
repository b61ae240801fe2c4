#include <chrono>
#include <ctime>

#include "json/local_time.h"

namespace kestrum {

// The C runtime has no tm_gmtoff: the offset is the local calendar time read
// back as if it were UTC, minus the instant itself.
int32_t localOffsetSeconds(int64_t unixSeconds) {
  const __time64_t t = unixSeconds;
  struct tm local {};
  if (_localtime64_s(&local, &t) != 0) return 0;
  using namespace std::chrono;
  const sys_days date{year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
                      day{static_cast<unsigned>(local.tm_mday)}};
  const int64_t asUtc = date.time_since_epoch().count() * 86'400LL + local.tm_hour * 3600 +
                        local.tm_min * 60 + local.tm_sec;
  return static_cast<int32_t>(asUtc - unixSeconds);
}

}  // namespace kestrum
