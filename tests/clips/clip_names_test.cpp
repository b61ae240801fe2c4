// Clip folder names and the reel handed to the recording script.
#include "clips/clip_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "base/path_rules.h"
#include "clips/clip_reel.h"
#include "temp_folder.h"

namespace kestrum {
namespace {

TEST(ClipFolderName, SortableAndSafeForWindowsAndTheConsole) {
  struct Case {
    const char* name;
    int64_t order;
    std::string demo;
    int64_t round;
    std::string player;
    int64_t kills;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", 3, "match.dem", 14, "alpha", 4, "03 match R14 alpha 4K"},
      {"extension in capitals", 12, "Final.DEM", 2, "b", 2, "12 Final R2 b 2K"},
      {"hundred and more", 104, "m.dem", 1, "p", 3, "104 m R1 p 3K"},
      {"forbidden characters", 1, "a<b>c.dem", 5, "x:y\"z/w\\v|u?t*s;r", 2,
       "01 a_b_c R5 x_y_z_w_v_u_t_s_r 2K"},
      {"control characters", 1, "tab\there.dem", 1, "new\nline", 2, "01 tab_here R1 new_line 2K"},
      {"cyrillic kept", 2, "финал.dem", 9, "Иван", 3, "02 финал R9 Иван 3K"},
      {"broken UTF-8 replaced", 2, "m.dem", 9, "a\xC3", 3, "02 m R9 a_ 3K"},
      // Sequences of the right shape that are still no UTF-8: an overlong
      // '/', a surrogate, a lead byte past U+10FFFF.
      {"overlong form replaced", 2, "m.dem", 9, "a\xC0\xAF", 3, "02 m R9 a__ 3K"},
      {"surrogate replaced", 2, "m.dem", 9, "a\xED\xA0\x80", 3, "02 m R9 a___ 3K"},
      {"past U+10FFFF replaced", 2, "m.dem", 9, "a\xF5\x80\x80\x80", 3, "02 m R9 a____ 3K"},
      {"a knife moment without kills", 5, "m.dem", 7, "p", 0, "05 m R7 p 0K"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clipFolderName(c.order, c.demo, c.round, c.player, c.kills), c.expected) << c.name;
  }
}

TEST(ClipFolderName, LongNamesAreCutOnACharacterAndLoseTrailingDotsAndBlanks) {
  // 80 characters end inside the Cyrillic player name, never inside a letter.
  const std::string name = clipFolderName(1, std::string(60, 'd') + ".dem", 3, "Жжжжжжжжжжжжжжжжжжжж", 2);
  EXPECT_EQ(name, "01 " + std::string(60, 'd') + " R3 " + "Жжжжжжжжжжжжж");

  // A cut right after a blank or a dot: Windows would drop them.
  EXPECT_EQ(clipFolderName(1, std::string(73, 'd') + ".dem", 3, "x", 2),
            "01 " + std::string(73, 'd') + " R3");
  EXPECT_EQ(clipFolderName(1, std::string(60, 'd') + ".dem", 3, "abcdefghijkl.xyz", 2),
            "01 " + std::string(60, 'd') + " R3 abcdefghijkl");
  EXPECT_EQ(clipFolderName(1, "m.dem", 3, "dots...", 2), "01 m R3 dots... 2K");

  // The limit is in UTF-16 units, as Windows counts a path: a character
  // past U+FFFF takes two, and one that would end at 81 is left out.
  EXPECT_EQ(clipFolderName(1, std::string(69, 'd') + ".dem", 3, "x🙂🙂", 2),
            "01 " + std::string(69, 'd') + " R3 x🙂");
}

// The names are made as folders by HLAE on Windows: each one, with every
// forbidden character and at full length, must be a folder that lists
// under the same name.
TEST(ClipFolderName, EveryNameIsAFolderTheSystemKeeps) {
  testing::TempFolder output;
  const std::string names[] = {
      clipFolderName(1, "a<b>c:d.dem", 5, "x\"y/z\\w|v?u*t;s", 2),
      clipFolderName(2, "tab\there.dem", 1, "конец.  ", 3),
      clipFolderName(3, std::string(200, 'd') + ".dem", 3, "Жжжжжжжж", 2),
      clipFolderName(4, "финал.dem", 9, "Иван 🙂", 3),
  };
  for (const std::string& name : names) {
    std::error_code error;
    EXPECT_TRUE(std::filesystem::create_directory(output.path() / toFsPath(name), error)) << name << error.message();
  }
  std::vector<std::string> listed;
  for (const auto& entry : std::filesystem::directory_iterator(output.path())) {
    listed.push_back(fromFsPath(entry.path().filename()));
  }
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, std::vector<std::string>(std::begin(names), std::end(names)));
}

TEST(ClipReel, WritesTheReelAsOneStatementWithForwardSlashes) {
  ClipReel reel{"video", 60, "C:\\Data\\clips-stop",
                {{"D:\\Demos\\a b.dem", 100, 900, "76561198000000001", 4, "E:\\Clips\\01 a b R3 x 2K"},
                 {"D:\\Demos\\c.dem", 5, 50, "0", 7, "E:\\Clips\\02 c R1 \u2028 2K"}}};
  EXPECT_EQ(reelScript(reel),
            "globalThis['cs2-kestrum/reel'] = {\"format\":\"video\",\"fps\":60,"
            "\"stop\":\"C:/Data/clips-stop\",\"clips\":["
            "{\"demo\":\"D:/Demos/a b.dem\",\"start\":100,\"end\":900,\"steamId\":\"76561198000000001\","
            "\"slot\":4,\"folder\":\"E:/Clips/01 a b R3 x 2K\"},"
            "{\"demo\":\"D:/Demos/c.dem\",\"start\":5,\"end\":50,\"steamId\":\"0\",\"slot\":7,"
            "\"folder\":\"E:/Clips/02 c R1 \\u2028 2K\"}]};\n");
  EXPECT_EQ(recordingLine("C:\\Data\\clip-reel.js", "C:\\Data\\clip-recording.js"),
            "mirv_script_load \"C:/Data/clip-reel.js\"; mirv_script_load "
            "\"C:/Data/clip-recording.js\"; kestrum_record");
}

}  // namespace
}  // namespace kestrum
