#include <gtest/gtest.h>

#include "analysis/records.h"
#include "analysis/records_json.h"
#include "json/json.h"
#include "test_records.h"

namespace kestrum {
namespace {

TEST(JsonReader, MemberNamesMatchWithoutRegardToCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"exact", R"({"previewTick":5})"},
      {"upper", R"({"PREVIEWTICK":5})"},
      {"lower", R"({"previewtick":5})"},
      {"field spelling", R"({"PreviewTick":5})"},
  };
  for (const auto& [name, text] : cases) {
    Moment m;
    ASSERT_TRUE(json::decode(text, m)) << name;
    EXPECT_EQ(m.PreviewTick, 5) << name;
  }
  // The Kelvin sign and the long s fold to k and s; other letters do not.
  Frag f;
  ASSERT_TRUE(
      json::decode("{\"\u212Anife\":true,\"head\u017Fhot\":true,\"v\u00EDctim\":\"x\"}", f));
  EXPECT_TRUE(f.Knife);
  EXPECT_TRUE(f.Headshot);
  EXPECT_EQ(f.Victim, "");
}

TEST(JsonReader, LaterMemberWinsWhenTwoNameOneField) {
  Frag f;
  ASSERT_TRUE(json::decode(R"({"tick":1,"TICK":2})", f));
  EXPECT_EQ(f.Tick, 2);
  ASSERT_TRUE(json::decode(R"({"TICK":2,"tick":1})", f));
  EXPECT_EQ(f.Tick, 1);
}

TEST(JsonReader, UnknownMembersIgnoredAbsentMembersKept) {
  Frag f;
  f.Tick = 7;
  f.Victim = "kept";
  f.Knife = true;
  ASSERT_TRUE(json::decode(R"({"weapon":"AK-47","extra":{"deep":[1,{"x":null}]},"path":"p"})", f));
  EXPECT_EQ(f.Tick, 7);
  EXPECT_EQ(f.Victim, "kept");
  EXPECT_TRUE(f.Knife);
  EXPECT_EQ(f.Weapon, "AK-47");
}

TEST(JsonReader, NullEmptiesContainersAndOptionalsLeavesScalars) {
  testing::AllKinds r;
  r.B = true;
  r.I = 3;
  r.D = 1.5;
  r.S = "s";
  r.List = {"a"};
  r.MaybeList = std::vector<std::string>{"b"};
  r.Dict = {{"k", 1}};
  r.MaybeDict = std::map<std::string, bool>{{"m", true}};
  r.MaybeInner = testing::Inner{4};
  r.SharedDict = std::make_shared<const std::map<std::string, bool>>();
  r.When = LocalTime{5, 0};
  ASSERT_TRUE(json::decode(R"({"b":null,"i":null,"d":null,"s":null,"list":null,"maybeList":null,)"
                           R"("dict":null,"maybeDict":null,"maybeInner":null,"sharedDict":null,)"
                           R"("when":null})",
                           r));
  EXPECT_TRUE(r.B);
  EXPECT_EQ(r.I, 3);
  EXPECT_EQ(r.D, 1.5);
  EXPECT_EQ(r.S, "s");
  EXPECT_EQ(r.When, (LocalTime{5, 0}));
  EXPECT_TRUE(r.List.empty());
  EXPECT_FALSE(r.MaybeList.has_value());
  EXPECT_TRUE(r.Dict.empty());
  EXPECT_FALSE(r.MaybeDict.has_value());
  EXPECT_FALSE(r.MaybeInner.has_value());
  EXPECT_EQ(r.SharedDict, nullptr);
}

TEST(JsonReader, EmptyListStaysPresentAndContainersAreReplaced) {
  testing::AllKinds r;
  r.List = {"old1", "old2"};
  r.Dict = {{"old", 1}};
  ASSERT_TRUE(json::decode(R"({"list":["new"],"maybeList":[],"dict":{"new":2}})", r));
  EXPECT_EQ(r.List, std::vector<std::string>{"new"});
  ASSERT_TRUE(r.MaybeList.has_value());
  EXPECT_TRUE(r.MaybeList->empty());
  EXPECT_EQ(r.Dict, (std::map<std::string, int64_t>{{"new", 2}}));
}

TEST(JsonReader, SharedValuesAreNeverChangedInPlace) {
  testing::AllKinds r;
  const auto before = std::make_shared<const std::map<std::string, bool>>(
      std::map<std::string, bool>{{"a", true}});
  r.SharedDict = before;
  ASSERT_TRUE(json::decode(R"({"sharedDict":{"b":true}})", r));
  EXPECT_EQ(before->size(), 1u);
  EXPECT_EQ(*r.SharedDict, (std::map<std::string, bool>{{"b", true}}));
}

TEST(JsonReader, WrongTypesFailTheWholeRead) {
  struct Case {
    const char* name;
    const char* text;
    const char* message;  // a part of the error message
  };
  const Case cases[] = {
      {"text for an integer", R"({"tick":"5"})",
       R"(cannot read string into "tick" of type integer)"},
      {"fraction for an integer", R"({"tick":1.5})", R"(cannot read number 1.5 into "tick")"},
      {"exponent for an integer", R"({"tick":1e2})", "cannot read number 1e2"},
      {"integer beyond 64 bits", R"({"tick":9223372036854775808})", "out of range"},
      {"huge integer", R"({"tick":123456789012345678901234567890})", "out of range"},
      {"boolean for an integer", R"({"tick":true})", "cannot read boolean"},
      {"number for text", R"({"player":5})", R"("player" of type string)"},
      {"number for a boolean", R"({"knife":1})", "of type boolean"},
      {"object for a list", R"({"kills":{}})", "of type list"},
      {"deep in a list", R"({"kills":[{"tick":0},{"tick":"x"}]})", R"("kills[1].tick")"},
      {"array for a record", R"([])", "cannot read array into the top value"},
      {"text for a record", R"({"clutch":"yes"})", R"("clutch" of type object)"},
  };
  for (const Case& c : cases) {
    Moment m;
    const Status s = json::decode(c.text, m);
    ASSERT_FALSE(s) << c.name;
    EXPECT_NE(s.error().message().find(c.message), std::string::npos)
        << c.name << ": " << s.error().message();
  }
}

TEST(JsonReader, IntegerRangeOfNarrowTypes) {
  std::vector<int8_t> small;
  EXPECT_TRUE(json::decode("[-128,127]", small));
  EXPECT_FALSE(json::decode("[128]", small));
  std::vector<uint32_t> unsignedValues;
  EXPECT_FALSE(json::decode("[-1]", unsignedValues));
  std::vector<uint64_t> wide;
  ASSERT_TRUE(json::decode("[18446744073709551615]", wide));
  EXPECT_EQ(wide[0], UINT64_MAX);
  // One past the largest, and past it by a digit: the first 19 digits are
  // read without an overflow check, the rest with one.
  EXPECT_FALSE(json::decode("[18446744073709551616]", wide));
  EXPECT_FALSE(json::decode("[99999999999999999999]", wide));
  ASSERT_TRUE(json::decode("[9999999999999999999]", wide));
  EXPECT_EQ(wide[0], 9999999999999999999ull);
  std::vector<double> doubles;
  ASSERT_TRUE(json::decode("[64,-3,0.5,1e-7,18446744073709551615]", doubles));
  EXPECT_EQ(doubles, (std::vector<double>{64, -3, 0.5, 1e-7, 18446744073709551615.0}));
  EXPECT_FALSE(json::decode("[1e400]", doubles));
}

TEST(JsonReader, OnlyTheFirstValueIsRead) {
  const std::pair<const char*, int64_t> cases[] = {
      {R"({"tick":5} trailing text)", 5},
      {R"({"tick":5}{"tick":6})", 5},
      {"  \n{\"tick\":5}\n", 5},
  };
  for (const auto& [text, tick] : cases) {
    Frag f;
    ASSERT_TRUE(json::decode(text, f)) << text;
    EXPECT_EQ(f.Tick, tick) << text;
  }
}

TEST(JsonReader, SyntaxErrors) {
  for (const char* text : {"", "   ", R"({"tick":)", R"({"tick" 5})", "{'tick':5}", R"({"tick":5,})",
                           R"({"tick":5 "victim":"x"})", R"({"x":[1,]})", R"({"x":[1 2]})",
                           R"({"tick":01})", R"({"tick":1.})", R"({"tick":-})", R"({"tick":1e})",
                           R"({"x":tru})", R"({"victim":"a\qb"})", R"({"victim":"\u12g4"})",
                           "{\"victim\":\"a\tb\"}", R"({"x":"unclosed)", R"({"x":{"y":1})"}) {
    Frag f;
    const Status s = json::decode(text, f);
    ASSERT_FALSE(s) << text;
    EXPECT_EQ(s.error().message().rfind("json: ", 0), 0u) << s.error().message();
  }
}

TEST(JsonReader, NestingIsLimited) {
  const auto nested = [](size_t depth) {
    return "{\"x\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
  };
  Frag f;
  EXPECT_TRUE(json::decode(nested(10000), f));
  const Status s = json::decode(nested(10001), f);
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().message().find("exceeded max depth"), std::string::npos);
}

TEST(JsonReader, InvalidUtf8IsReadAsReplacementCharacter) {
  Frag f;
  ASSERT_TRUE(json::decode("{\"victim\":\"a\xff\xe2\x82z\"}", f));
  EXPECT_EQ(f.Victim, "a\uFFFD\uFFFD\uFFFDz");
  // Escapes in the text are resolved; an escaped surrogate without its
  // partner stands for U+FFFD.
  const std::pair<const char*, const char*> escapes[] = {
      {R"({"victim":"\u003c\u00e9\ud83d\ude00\n\/\"\\"})", "<é😀\n/\"\\"},
      {R"({"victim":"\ud83d"})", "\uFFFD"},
      {R"({"victim":"\ud83dA"})", "\uFFFDA"},
      {R"({"victim":"\ude00\ud83d\ude00"})", "\uFFFD😀"},
      {R"({"victim":"\ud83d\u0041"})", "\uFFFDA"},
  };
  for (const auto& [text, victim] : escapes) {
    ASSERT_TRUE(json::decode(text, f)) << text;
    EXPECT_EQ(f.Victim, victim) << text;
  }
  // Member names are decoded the same way before they are matched.
  ASSERT_TRUE(json::decode(R"({"vic\u0074im":"named"})", f));
  EXPECT_EQ(f.Victim, "named");
}

// Strings are scanned several bytes at a time: every byte that needs care
// must be found wherever it falls, in a value and in a member that is
// passed over.
TEST(JsonReader, SpecialBytesAnywhereInLongStrings) {
  struct Special {
    std::string written;  // as it stands in the JSON text
    std::string read;     // what the reader makes of it
  };
  const Special specials[] = {
      {"", ""},  // the closing quote itself
      {R"(\n)", "\n"},
      {R"(\")", "\""},
      {R"(\\)", "\\"},
      {R"(\u00e9)", "\u00e9"},
      {"\xc3\xa9", "\xc3\xa9"},
      {"\xff", "\uFFFD"},
      {"\x7f", "\x7f"},
  };
  for (size_t at = 0; at < 20; ++at) {
    for (const Special& special : specials) {
      const std::string before(at, 'a');
      const std::string after(at % 3 == 0 ? 0 : 11, 'b');
      const std::string text = R"({"skipped":")" + before + special.written + after +
                               R"(","victim":")" + before + special.written + after +
                               R"(","weapon":"w"})";
      Frag f;
      ASSERT_TRUE(json::decode(text, f)) << text;
      EXPECT_EQ(f.Victim, before + special.read + after) << text;
      EXPECT_EQ(f.Weapon, "w") << text;
    }
    Frag f;
    const std::string control = R"({"victim":")" + std::string(at, 'a') + "\t" + "bbbbbbbbb\"}";
    EXPECT_FALSE(json::decode(control, f)) << at;
    const std::string unclosed = R"({"victim":")" + std::string(at, 'a');
    EXPECT_FALSE(json::decode(unclosed, f)) << at;
  }
}

// Members are looked up from the one after the last found: any order, and
// the fields of an embedded record, must still land in their places.
TEST(JsonReader, MembersInAnyOrder) {
  DemoInfo info;
  ASSERT_TRUE(json::decode(
      R"({"tickRate":64,"map":"m","NAME":"n","rounds":3,"id":"i","match":"x","Id":"j"})", info));
  EXPECT_EQ(info.ID.text(), "j");
  EXPECT_EQ(info.Name, "n");
  EXPECT_EQ(info.Map, "m");
  EXPECT_EQ(info.Match, "x");
  EXPECT_EQ(info.Rounds, 3);
  EXPECT_EQ(info.TickRate, 64);
}

TEST(JsonReader, IntegerLimits) {
  std::vector<int64_t> values;
  ASSERT_TRUE(json::decode("[-9223372036854775808,9223372036854775807,-0]", values));
  EXPECT_EQ(values, (std::vector<int64_t>{INT64_MIN, INT64_MAX, 0}));
  const Status below = json::decode("[-9223372036854775809]", values);
  ASSERT_FALSE(below);
  EXPECT_NE(below.error().message().find("out of range"), std::string::npos) << below.error().message();
}

}  // namespace
}  // namespace kestrum
