// Which UTF-16 names have a UTF-8 spelling: the demo listing and the cleanup
// both leave out the ones that have none.
#include <gtest/gtest.h>

#include <string>

#include "platform/wide_text_windows.h"

namespace kestrum {
namespace {

TEST(WellFormedUtf16, OnlyAnUnpairedSurrogateMakesTextIllFormed) {
  struct Row {
    const char* name;
    std::wstring text;
    bool wellFormed;
  };
  const Row rows[] = {
      {"empty", L"", true},
      {"plain", L"match.dem", true},
      {"a pair", L"a\xD83D\xDE00.dem", true},
      {"a pair at the end", L"a\xD83D\xDE00", true},
      {"a high one alone at the end", L"a\xD800", false},
      {"a high one before a plain unit", L"\xD800.dem", false},
      {"two high ones", L"\xD800\xD800\xDC00", false},
      {"a low one alone", L"a\xDC00.dem", false},
      {"a pair the wrong way round", L"\xDE00\xD83D", false},
  };
  for (const Row& row : rows) EXPECT_EQ(wellFormedUtf16(row.text), row.wellFormed) << row.name;
}

}  // namespace
}  // namespace kestrum
