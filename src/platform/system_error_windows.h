// Windows error codes in the form the portable code tests for.
#pragma once

#include <system_error>

namespace kestrum {

// The codes callers test for ("not found", "exists", "access denied") become
// their generic counterparts, as the Linux side reports them; the rest keep
// the system category and its message.
std::error_code windowsErrorCode(unsigned long code);

// windowsErrorCode of the calling thread's last error.
std::error_code lastWindowsError();

}  // namespace kestrum
