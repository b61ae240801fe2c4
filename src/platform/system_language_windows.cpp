#include <windows.h>

#include "platform/system_language.h"

namespace kestrum {

Language systemLanguage() {
  // The primary language is the low 10 bits of a language identifier.
  constexpr LANGID kPrimaryMask = 0x3ff;
  constexpr LANGID kRussian = 0x19;  // LANG_RUSSIAN
  return (GetUserDefaultUILanguage() & kPrimaryMask) == kRussian ? Language::Russian
                                                                 : Language::English;
}

}  // namespace kestrum
