#include "json/raw_json.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "json/json_reader.h"

namespace kestrum::json {
namespace {

TEST(RawJson, MemberTextAsWritten) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> member;  // of "release"
  };
  const Case cases[] = {
      {"bytes as written", R"( {"release" : { "a" :1.0e3 , "b":"\u0041"} } )",
       R"({ "a" :1.0e3 , "b":"\u0041"})"},
      {"other case", R"({"RELEASE":[1]})", "[1]"},
      {"the last of two wins", R"({"release":1,"Release":2})", "2"},
      {"exact name", R"({"release":"x","other":{}})", "\"x\""},
      {"escaped name is compared as written", R"({"rel\u0065ase":1})", std::nullopt},
      {"no such member", R"({"other":1})", std::nullopt},
      {"not an object", R"([{"release":1}])", std::nullopt},
      {"trailing text", R"({"release":1}x)", std::nullopt},
      {"syntax error after the member", R"({"release":1,})", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rawMember(c.text, "release"), c.member) << c.name;
  }
}

TEST(RawJson, OneValueWithTheReadersNestingLimit) {
  const auto nested = [](size_t depth) {
    return " " + std::string(depth, '[') + std::string(depth, ']') + "\n";
  };
  EXPECT_TRUE(isJSONText(nested(kMaxDepth)));
  EXPECT_FALSE(isJSONText(nested(kMaxDepth + 1)));
  const std::string inner = nested(kMaxDepth - 1);
  EXPECT_EQ(rawMember("{\"x\":" + inner + "}", "x"), inner.substr(1, inner.size() - 2));
  for (const char* bad : {"", " ", "1 2", "{\"a\":1", "\"a\\q\"", "tru", "-", "[1,]"}) {
    EXPECT_FALSE(isJSONText(bad)) << bad;
  }
  for (const char* good : {"1", " null ", "\"a\\u00e9\"", "{\"a\":[1,2.5e-3,true]}"}) {
    EXPECT_TRUE(isJSONText(good)) << good;
  }
}

TEST(RawJson, CompactRemovesWhiteSpaceOutsideStrings) {
  EXPECT_EQ(compactJSON("{ \"a b\" :\t[1, \"\\\" x\"]\r\n}"), "{\"a b\":[1,\"\\\" x\"]}");
}

}  // namespace
}  // namespace kestrum::json
