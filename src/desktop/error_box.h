// How a failed start mode reaches the user before the process ends.
#pragma once

#include <string>

#include "text/language.h"

namespace kestrum {

// Shows `message` (UTF-8) and returns once the user has seen it. On Windows a
// modal message box with no owner, caption "CS2 Kestrum" and the error icon;
// on Linux the message and a line feed on standard error, then, when a
// display exists, a GTK error dialog, returning once it is dismissed.
void showError(const std::string& message);

// Shows `message` for a window that could not be opened, with the choice to
// open the page in the default browser instead; true when the user took it.
// On Windows a message box with Yes and No and the question, in `language`
// as the message is, below the message; on Linux only showError, and false.
bool offerBrowserInstead(const std::string& message, Language language);

}  // namespace kestrum
