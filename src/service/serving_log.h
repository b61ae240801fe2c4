// The program's only log line: a background serving failure.
#pragma once

#include <string>

#include "json/local_time.h"

namespace kestrum {

// "YYYY/MM/DD hh:mm:ss message" in the local time of `when`.
std::string servingLogLine(const LocalTime& when, const std::string& message);

// Writes that line, with a line feed, to standard error.
void logServingFailure(const std::string& message);

}  // namespace kestrum
