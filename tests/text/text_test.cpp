#include "text/text.h"

#include <gtest/gtest.h>

namespace kestrum {
namespace {

TEST(Text, PutsTheValueInTheFirstPlaceOnly) {
  struct Case {
    const char* format;
    const char* value;
    const char* expected;
  };
  const Case cases[] = {
      {"папка «%s» занята", "C:\\Демки", "папка «C:\\Демки» занята"},
      {"%s", "", ""},
      {"нет места", "x", "нет места"},
      {"%s и %s", "a", "a и %s"},
      {"имя: %s", "50%s", "имя: 50%s"},  // a value that looks like a place stays as it is
  };
  for (const Case& c : cases) {
    const Text filled = Text(c.format).with(c.value);
    for (Language language : kLanguages) EXPECT_EQ(filled.in(language), c.expected) << c.format;
  }
}

TEST(Text, FillsEachLanguageWithItsOwnWords) {
  const Text filled = Text(Message::SessionNotSaved).with(Text(Message::SessionNotFound), "%w");
  EXPECT_EQ(filled.in(Language::Russian), "Не удалось сохранить сессию: Сессия не найдена.");
  EXPECT_EQ(filled.in(Language::English), "Couldn't save the session: Session not found.");
}

}  // namespace
}  // namespace kestrum
