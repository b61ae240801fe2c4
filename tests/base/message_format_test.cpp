#include "base/message_format.h"

#include <gtest/gtest.h>

namespace kestrum {
namespace {

TEST(MessageFormat, PutsTheValueInTheFirstPlaceOnly) {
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
  for (const Case& c : cases) EXPECT_EQ(formatMessage(c.format, c.value), c.expected) << c.format;
}

}  // namespace
}  // namespace kestrum
