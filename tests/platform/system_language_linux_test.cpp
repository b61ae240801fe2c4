// The system's language on Linux: the first of LC_ALL, LC_MESSAGES and LANG
// that is set and not empty decides, as it does for the C library's own
// messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/system_language.h"

namespace kestrum {
namespace {

// Sets the three variables for its life (nullptr: unset), then puts back
// what was there.
class LocaleVariables {
 public:
  LocaleVariables(const char* all, const char* messages, const char* lang) {
    for (int i = 0; i < 3; ++i) {
      const char* before = std::getenv(kNames[i]);
      saved_[i] = before ? std::optional<std::string>(before) : std::nullopt;
    }
    set(0, all);
    set(1, messages);
    set(2, lang);
  }
  ~LocaleVariables() {
    for (int i = 0; i < 3; ++i) set(i, saved_[i] ? saved_[i]->c_str() : nullptr);
  }
  LocaleVariables(const LocaleVariables&) = delete;
  LocaleVariables& operator=(const LocaleVariables&) = delete;

 private:
  static void set(int i, const char* value) {
    if (value) setenv(kNames[i], value, 1);
    else unsetenv(kNames[i]);
  }
  static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::optional<std::string> saved_[3];
};

TEST(SystemLanguage, TheFirstLocaleVariableSetDecides) {
  struct Case {
    const char* name;
    const char* all;
    const char* messages;
    const char* lang;
    Language expected;
  };
  const Case cases[] = {
      {"nothing set", nullptr, nullptr, nullptr, Language::English},
      {"LANG Russian", nullptr, nullptr, "ru_RU.UTF-8", Language::Russian},
      {"LANG English", nullptr, nullptr, "en_US.UTF-8", Language::English},
      {"LANG C", nullptr, nullptr, "C.UTF-8", Language::English},
      {"LANG Ukrainian", nullptr, nullptr, "uk_UA.UTF-8", Language::English},
      {"LC_MESSAGES over LANG", nullptr, "ru_RU", "en_US.UTF-8", Language::Russian},
      {"LC_MESSAGES English over LANG", nullptr, "en_GB.UTF-8", "ru_RU.UTF-8", Language::English},
      {"LC_ALL over both", "ru_RU.KOI8-R", "en_US", "en_US", Language::Russian},
      {"LC_ALL English over both", "C", "ru_RU", "ru_RU", Language::English},
      {"empty LC_ALL is not set", "", "ru", "en_US", Language::Russian},
      {"empty LC_MESSAGES is not set", nullptr, "", "ru_RU@cyrillic", Language::Russian},
  };
  for (const Case& c : cases) {
    LocaleVariables set(c.all, c.messages, c.lang);
    EXPECT_EQ(systemLanguage(), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace kestrum
