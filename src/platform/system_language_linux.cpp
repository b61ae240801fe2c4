#include <cstdlib>
#include <string_view>

#include "platform/system_language.h"

namespace kestrum {

Language systemLanguage() {
  // The order in which the C library itself picks the language of messages.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return languageOfLocale(value);
  }
  return Language::English;
}

}  // namespace kestrum
