#include "game/console_lines.h"

#include <gtest/gtest.h>

namespace kestrum {
namespace {

TEST(ConsoleLines, AreTypedExactly) {
  struct Case {
    const char* name;
    std::string line;
    std::string expected;
  };
  const Case cases[] = {
      {"open with backslashes", openLine(R"(C:\Demos\match.dem)"),
       R"(hideconsole; playdemo "C:/Demos/match.dem")"},
      {"open with blanks and Cyrillic", openLine(R"(D:\Мои демки\final 2.dem)"),
       R"(hideconsole; playdemo "D:/Мои демки/final 2.dem")"},
      {"seek", seekLine(123456), "demo_gototick 123456; demo_pause"},
      {"spectate", spectateLine(7), "spec_mode 2; spec_player 7; hideconsole; demo_resume"},
      {"hlae", hlaeLine(R"(C:\Users\me\AppData\Roaming\CS2 Kestrum\moment-preview.js)", 9000,
                        "76561198000000001", 4, R"(C:\Demos\match.dem)"),
       R"(mirv_script_load "C:/Users/me/AppData/Roaming/CS2 Kestrum/moment-preview.js"; )"
       R"(kestrum_play 9000 76561198000000001 4 "C:/Demos/match.dem")"},
      {"hlae for a bot", hlaeLine("/data/moment-preview.js", 64, steamIDText(""), 12, "/d/a.dem"),
       R"(mirv_script_load "/data/moment-preview.js"; kestrum_play 64 0 12 "/d/a.dem")"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line, c.expected) << c.name;
  EXPECT_EQ(steamIDText("76561198000000001"), "76561198000000001");
}

TEST(ConsoleLines, PathsTheConsoleWouldSplitAreRecognised) {
  const std::pair<std::string, bool> cases[] = {
      {R"(C:\Demos\match.dem)", false},
      {R"(C:\Demos\it's (final) & more.dem)", false},
      {R"(C:\Demos\a;b.dem)", true},
      {R"(C:\Demos\a"b.dem)", true},
      {"C:\\Demos\\a\rb.dem", true},
      {"C:\\Demos\\a\nb.dem", true},
      // Control characters act as keys in the console.
      {"/demos/a\bb.dem", true},
      {"/demos/a\x1B[2Jb.dem", true},
      {"/demos/a\tb.dem", true},
      {std::string("/demos/a\0b.dem", 14), true},
      {"/demos/a\x7F.dem", true},
      {"/demos/a\xC2\x85.dem", true},      // U+0085, next line
      {"/demos/a\xC2\x9B.dem", true},      // U+009B, the 8-bit CSI
      {"/demos/a\xC2\xA0" "b.dem", false},  // U+00A0, a no-break space, is printable
      {"/demos/a\x85.dem", false},          // a bad byte is typed as U+FFFD
      {"/demos/Мои демки/final.dem", false},
  };
  for (const auto& [path, splits] : cases) EXPECT_EQ(splitsConsoleLine(path), splits) << path;
}

}  // namespace
}  // namespace kestrum
