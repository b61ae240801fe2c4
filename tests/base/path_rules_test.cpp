#include "base/path_rules.h"

#include <gtest/gtest.h>

#include "base/unicode_case.h"

namespace kestrum {
namespace {

struct CleanCase {
  const char* in;
  const char* want;
};

TEST(PathRules, CleansWindowsPaths) {
  const CleanCase cases[] = {
      {"C:/demos//a/./b/../", "C:\\demos\\a"},
      {"C:\\Demos\\Folder\\", "C:\\Demos\\Folder"},
      {"C:\\", "C:\\"},
      {"C:/", "C:\\"},
      {"C:", "C:."},
      {"c:\\..\\x", "c:\\x"},
      {"\\\\host\\share\\dir\\..\\", "\\\\host\\share\\"},
      {"//host/share", "\\\\host\\share"},
      {"a/../../b", "..\\b"},
      {"x/../a:b", ".\\a:b"},
      {"", "."},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanPath(c.in, PathStyle::windows), c.want) << c.in;
}

TEST(PathRules, CleansPosixPaths) {
  const CleanCase cases[] = {
      {"/home//u/./demos/../x/", "/home/u/x"},
      {"/../a", "/a"},
      {"a/b/../../..", ".."},
      {"/", "/"},
      {"", "."},
      {"a\\b\\", "a\\b\\"},  // a backslash is an ordinary character here
  };
  for (const auto& c : cases) EXPECT_EQ(cleanPath(c.in, PathStyle::posix), c.want) << c.in;
}

TEST(PathRules, JoinsAndCleans) {
  EXPECT_EQ(joinPath("C:/demos/", "a.dem", PathStyle::windows), "C:\\demos\\a.dem");
  EXPECT_EQ(joinPath("/demos//", "a.dem", PathStyle::posix), "/demos/a.dem");
  EXPECT_EQ(joinPath("", "a.dem", PathStyle::posix), "a.dem");
}

TEST(PathRules, TellsAbsolutePaths) {
  const struct {
    const char* path;
    PathStyle style;
    bool absolute;
  } cases[] = {
      {"C:\\x", PathStyle::windows, true},   {"C:/x", PathStyle::windows, true},
      {"C:", PathStyle::windows, false},     {"C:x", PathStyle::windows, false},
      {"\\\\host\\share", PathStyle::windows, true},
      {"//host/share/x", PathStyle::windows, true},
      {"\\x", PathStyle::windows, false},    {"x", PathStyle::windows, false},
      {"", PathStyle::windows, false},       {"/x", PathStyle::posix, true},
      {"x/y", PathStyle::posix, false},      {"C:\\x", PathStyle::posix, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isAbsolutePath(c.path, c.style), c.absolute) << c.path;
}

TEST(PathRules, FindsTheDemoExtension) {
  const struct {
    const char* name;
    const char* extension;
    bool demo;
  } cases[] = {
      {"a.dem", ".dem", true},      {"A.DEM", ".DEM", true},     {"b.Dem", ".Dem", true},
      {".dem", ".dem", true},       {"c.dem.txt", ".txt", false}, {"dem", "", false},
      {"x.demo", ".demo", false},   {"a.dem/b", "", false},      {"a.dem\\b", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pathExtension(c.name), c.extension) << c.name;
    EXPECT_EQ(hasDemoExtension(c.name), c.demo) << c.name;
  }
}

TEST(PathRules, LastElementOfAWindowsOrPosixPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"match.dem", "match.dem"},
      {"C:\\Users\\me\\demos\\match.dem", "match.dem"},
      {"/home/me/demos/match.dem", "match.dem"},
      {"D:/mixed\\sep/match.dem", "match.dem"},
      {"C:match.dem", "match.dem"},
      {"\\\\server\\share\\match.dem", "match.dem"},
      {"demos\\", ""},
      {"1:x.dem", "1:x.dem"},  // not a drive letter
  };
  for (auto [path, want] : cases) EXPECT_EQ(lastPathElement(path), want) << path;
}

TEST(UnicodeCase, ComparesUnderSimpleCaseFolding) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"C:\\Демки\\Final", "c:\\дЕМКИ\\FINAL", true},
      {"\u212A", "k", true},        // Kelvin sign
      {"\u017F", "S", true},        // long s
      {"\u1E9E", "\u00DF", true},   // capital sharp s folds simply to ß
      {"Stra\u00DFe", "STRASSE", false},  // only full folding expands ß
      {"\u0130", "i", false},       // dotted capital I has no simple folding
      {"abc", "ab", false},
  };
  for (const auto& c : cases) EXPECT_EQ(equalFold(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(UnicodeCase, LowersEveryCodePoint) {
  EXPECT_EQ(toLowerText("\u00C4\u00D6\u00DC.DEM"), "\u00E4\u00F6\u00FC.dem");
  EXPECT_EQ(toLowerText("Я.Dem"), "я.dem");
  EXPECT_EQ(toLowerText("a\xFF"), "a\uFFFD");
}

}  // namespace
}  // namespace kestrum
