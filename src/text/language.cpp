#include "text/language.h"

namespace kestrum {

std::string_view languageTag(Language language) {
  return language == Language::Russian ? "ru" : "en";
}

std::optional<Language> languageOfTag(std::string_view tag) {
  if (tag == "ru") return Language::Russian;
  if (tag == "en") return Language::English;
  return std::nullopt;
}

Language languageOfLocale(std::string_view locale) {
  const std::string_view primary = locale.substr(0, locale.find_first_of("-_.@"));
  const bool russian = primary.size() == 2 && (primary[0] == 'r' || primary[0] == 'R') &&
                       (primary[1] == 'u' || primary[1] == 'U');
  return russian ? Language::Russian : Language::English;
}

}  // namespace kestrum
