// The clock text of a tick, as the editor report shows it.
#pragma once

#include <cstdint>
#include <string>

namespace kestrum {

// "MM:SS.mmm" for `tick` at `rate` ticks per second: minutes with at least
// two digits and no upper limit, the milliseconds cut towards zero. At 64
// ticks per second tick 100 is "00:01.562". The caller passes a positive
// rate; a rate that gives no finite time shows "00:00.000".
std::string demoTime(int64_t tick, double rate);

}  // namespace kestrum
