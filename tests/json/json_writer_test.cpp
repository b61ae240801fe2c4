#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/json.h"
#include "test_records.h"

namespace kestrum {
namespace {

using testing::encoded;

TEST(JsonWriter, StringsAreEscapedAndInvalidUtf8Replaced) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain", "de_dust2", R"("de_dust2")"},
      {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
      {"short escapes", "\n\r\t", R"("\n\r\t")"},
      {"other controls", std::string("\x00\x01\x08\x0c\x1f", 5),
       R"("\u0000\u0001\u0008\u000c\u001f")"},
      {"delete stays", "\x7f", "\"\x7f\""},
      {"html", "<b>&</b>", R"("\u003cb\u003e\u0026\u003c/b\u003e")"},
      {"line and paragraph separators", "a\u2028b\u2029c", R"("a\u2028b\u2029c")"},
      {"valid multi-byte", "Ж日😀", "\"Ж日😀\""},
      {"lone byte", "a\xffz", "\"a\uFFFDz\""},
      {"truncated sequence, one per byte", "\xe2\x82", "\"\uFFFD\uFFFD\""},
      {"overlong slash", "\xc0\xaf", "\"\uFFFD\uFFFD\""},
      {"surrogate", "\xed\xa0\x80", "\"\uFFFD\uFFFD\uFFFD\""},
      {"above U+10FFFF", "\xf4\x90\x80\x80", "\"\uFFFD\uFFFD\uFFFD\uFFFD\""},
      {"bad byte then valid", "\x80Ж", "\"\uFFFDЖ\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encoded(c.in), c.out + "\n") << c.name;
  }
}

TEST(JsonWriter, DoublesInShortestFormThatReadsBack) {
  const std::pair<double, const char*> cases[] = {
      {64, "64"},
      {0.5, "0.5"},
      {0.1, "0.1"},
      {128.00000000000003, "128.00000000000003"},
      {-2.25, "-2.25"},
      {0, "0"},
      {-0.0, "-0"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.5e300, "1.5e+300"},
      {0.000001, "0.000001"},
      {1e-7, "1e-7"},
      {-1.25e-10, "-1.25e-10"},
      {5e-324, "5e-324"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(encoded(value), std::string(text) + "\n") << text;
  }
}

TEST(JsonWriter, NonFiniteDoublesAreAnError) {
  for (double value : {std::nan(""), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
    testing::AllKinds record;
    record.D = value;
    auto text = json::encode(record);
    ASSERT_FALSE(text.has_value()) << *text;
    EXPECT_NE(text.error().message().find("unsupported value"), std::string::npos);
  }
}

TEST(JsonWriter, EmptyAndAbsentValues) {
  const testing::AllKinds empty;
  EXPECT_EQ(encoded(empty),
            R"({"b":false,"i":0,"maybeI":null,"d":0,"s":"","list":[],"maybeList":null,"dict":{},)"
            R"("maybeDict":null,"maybeInner":null,"sharedDict":null,)"
            R"("when":"1970-01-01T00:00:00Z"})"
            "\n");

  testing::AllKinds presentButEmpty;
  presentButEmpty.MaybeList.emplace();
  presentButEmpty.MaybeDict.emplace();
  presentButEmpty.SharedDict = std::make_shared<const std::map<std::string, bool>>();
  EXPECT_EQ(encoded(presentButEmpty),
            R"({"b":false,"i":0,"maybeI":null,"d":0,"s":"","list":[],"maybeList":[],"dict":{},)"
            R"("maybeDict":{},"maybeInner":null,"sharedDict":{},)"
            R"("when":"1970-01-01T00:00:00Z"})"
            "\n");
}

TEST(JsonWriter, OmitEmptyLeavesOutEveryKindOfEmpty) {
  testing::OmitAll record;
  record.MaybeList.emplace();  // present but empty counts as empty
  record.MaybeDict.emplace();
  record.SharedDict = std::make_shared<const std::map<std::string, bool>>();
  // A point in time is never empty.
  EXPECT_EQ(encoded(record), R"({"when":"1970-01-01T00:00:00Z"})"
                             "\n");

  record.B = true;
  record.I = -1;
  record.D = 0.25;
  record.S = "x";
  record.List = {"a"};
  record.MaybeList = std::vector<std::string>{"b"};
  record.Dict = {{"k", 0}};
  record.MaybeDict = std::map<std::string, bool>{{"m", false}};
  record.MaybeI = 0;  // present: written although it is 0
  record.MaybeInner = testing::Inner{};
  record.SharedDict = std::make_shared<const std::map<std::string, bool>>(
      std::map<std::string, bool>{{"z", true}});
  EXPECT_EQ(encoded(record),
            R"({"b":true,"i":-1,"maybeI":0,"d":0.25,"s":"x","list":["a"],"maybeList":["b"],)"
            R"("dict":{"k":0},"maybeDict":{"m":false},"maybeInner":{"n":0},)"
            R"("sharedDict":{"z":true},"when":"1970-01-01T00:00:00Z"})"
            "\n");
}

TEST(JsonWriter, DictionaryKeysSortedByBytesAndEscaped) {
  const std::map<std::string, int64_t> dict = {
      {"b", 1}, {"a", 2}, {"B", 3}, {"é", 4}, {"~", 5}, {"<", 6}};
  EXPECT_EQ(encoded(dict), "{\"\\u003c\":6,\"B\":3,\"a\":2,\"b\":1,\"~\":5,\"é\":4}\n");
}

TEST(JsonWriter, IntegersAtTheirLimits) {
  EXPECT_EQ(encoded(std::numeric_limits<int64_t>::min()), "-9223372036854775808\n");
  EXPECT_EQ(encoded(std::numeric_limits<uint64_t>::max()), "18446744073709551615\n");
  EXPECT_EQ(encoded(std::vector<int>{-1, 0, 7}), "[-1,0,7]\n");
}

}  // namespace
}  // namespace kestrum
