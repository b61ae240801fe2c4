// How a failed start mode reaches the user before the process ends.
#pragma once

#include <string>

namespace kestrum {

// Shows `message` (UTF-8) and returns once the user has seen it. On Windows a
// modal message box with no owner, caption "CS2 Kestrum" and the error icon;
// on Linux the message and a line feed on standard error, then, when a
// display exists, a GTK error dialog, returning once it is dismissed.
void showError(const std::string& message);

}  // namespace kestrum
