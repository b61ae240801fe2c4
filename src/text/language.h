// The languages the program speaks, and how a language is named where one
// comes from outside: the page's "en"/"ru", a locale such as "ru_RU.UTF-8".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrum {

enum class Language : uint8_t { Russian, English };

inline constexpr std::array kLanguages{Language::Russian, Language::English};
inline constexpr size_t kLanguageCount = kLanguages.size();

// "ru" or "en", as the page sends it and the sessions file keeps it.
std::string_view languageTag(Language language);
// The language a tag names exactly ("ru", "en"); none for anything else.
std::optional<Language> languageOfTag(std::string_view tag);
// A locale or language tag as systems and browsers write them ("ru",
// "ru-RU", "ru_RU.UTF-8", "en-GB", "C"): Russian for Russian, English for
// anything else.
Language languageOfLocale(std::string_view locale);

}  // namespace kestrum
