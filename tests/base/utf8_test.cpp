#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrum {
namespace {

TEST(Utf8, DecodesWellFormedSequencesOnly) {
  const struct {
    const char* name;
    std::string_view text;
    char32_t rune;
    size_t length;  // 0: a bad byte
  } cases[] = {
      {"ascii", "A", U'A', 1},
      {"nul", std::string_view("\0", 1), 0, 1},
      {"two bytes", "\xC3\xA4", 0xE4, 2},
      {"three bytes", "\xE2\x82\xAC", 0x20AC, 3},
      {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4},
      {"largest", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"overlong two", "\xC0\xA0", 0, 0},
      {"overlong two, C1", "\xC1\xBF", 0, 0},
      {"overlong three", "\xE0\x80\xA0", 0, 0},
      {"overlong four", "\xF0\x80\x80\xA0", 0, 0},
      {"surrogate low end", "\xED\xA0\x80", 0, 0},
      {"surrogate high end", "\xED\xBF\xBF", 0, 0},
      {"below surrogates", "\xED\x9F\xBF", 0xD7FF, 3},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
      {"F5 lead", "\xF5\x80\x80\x80", 0, 0},
      {"lone continuation", "\x80", 0, 0},
      {"truncated", "\xE2\x82", 0, 0},
      {"bad continuation", "\xE2\x28\xA1", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Utf8Rune r = decodeUtf8(c.text, 0);
    EXPECT_EQ(r.length, c.length);
    EXPECT_EQ(r.rune, c.length == 0 ? kReplacementRune : c.rune);
    EXPECT_EQ(utf8SequenceLength(c.text, 0), c.length);
  }
}

TEST(Utf8, NeverReadsPastTheGivenText) {
  const std::string_view whole = "\xE2\x82\xAC";
  EXPECT_EQ(decodeUtf8(whole.substr(0, 2), 0).length, 0u);
  EXPECT_EQ(decodeUtf8(whole, 0).length, 3u);
}

TEST(Utf8, EncodesAndReplacesWhatIsNoScalarValue) {
  std::string out;
  for (char32_t c : {U'a', char32_t{0xE4}, char32_t{0x20AC}, char32_t{0x1F600}, char32_t{0xD800},
                     char32_t{0x110000}})
    appendUtf8(out, c);
  EXPECT_EQ(out, "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace kestrum
