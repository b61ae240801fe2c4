#include "game/keyboard_input.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kestrum {
namespace {

TEST(KeyboardInput, RecordsAreWindowsInputLaidOutOn64Bit) {
  auto records = consoleKeySequence();
  ASSERT_EQ(records.size(), 2u);
  records[1].Extra = 0x1122334455667788;
  unsigned char bytes[80];
  std::memcpy(bytes, records.data(), sizeof bytes);
  const unsigned char up[40] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x29, 0, 10, 0, 0, 0, 0, 0, 0, 0,
                                0, 0, 0, 0, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
  EXPECT_EQ(bytes[10], 0x29);
  EXPECT_EQ(bytes[12], 8);  // scan code, down
  EXPECT_EQ(std::memcmp(bytes + 40, up, 40), 0);
}

TEST(KeyboardInput, LineBecomesUtf16CharactersThenEnter) {
  struct Case {
    const char* name;
    std::string line;
    std::u16string units;
  };
  const Case cases[] = {
      {"empty", "", u""},
      {"ascii", "demo x", u"demo x"},
      {"cyrillic", "Ёжик", u"Ёжик"},
      {"beyond U+FFFF", "a\U0001F600b", u"a\xD83D\xDE00" u"b"},
      {"invalid bytes", "a\xFF\xE2\x82z", u"a\uFFFD\uFFFD\uFFFDz"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf16Units(c.line), c.units);
    const auto records = lineSequence(c.line);
    ASSERT_EQ(records.size(), 2 * c.units.size() + 2);
    for (std::size_t i = 0; i < c.units.size(); ++i) {
      EXPECT_EQ(records[2 * i].Key, 0);
      EXPECT_EQ(records[2 * i].Scan, c.units[i]);
      EXPECT_EQ(records[2 * i].Flags, 4u);
      EXPECT_EQ(records[2 * i + 1].Scan, c.units[i]);
      EXPECT_EQ(records[2 * i + 1].Flags, 6u);
    }
    const auto& enterDown = records[records.size() - 2];
    const auto& enterUp = records.back();
    // Enter carries its virtual key and its scan code, without the scan-code flag.
    EXPECT_EQ(enterDown.Key, 13);
    EXPECT_EQ(enterDown.Scan, 0x1C);
    EXPECT_EQ(enterDown.Flags, 0u);
    EXPECT_EQ(enterUp.Key, 13);
    EXPECT_EQ(enterUp.Scan, 0x1C);
    EXPECT_EQ(enterUp.Flags, 2u);
  }
}

}  // namespace
}  // namespace kestrum
