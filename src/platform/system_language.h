// The language of the user's system, for what the program shows before a
// page exists (the error box, the usage text): the user's UI language on
// Windows, LC_ALL, LC_MESSAGES or LANG (the first one set) elsewhere.
#pragma once

#include "text/language.h"

namespace kestrum {

Language systemLanguage();

}  // namespace kestrum
