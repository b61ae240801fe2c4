// The clip files and the reel made by a real FFmpeg from real takes (a
// test-pattern video as HLAE writes it, a tone as its audio.wav), and where
// HLAE looks for its FFmpeg.
#include "clips/clip_media.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "clips/hlae_ffmpeg.h"
#include "platform/child_process.h"
#include "temp_folder.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempFolder;
using testing::readFile;
using testing::writeFile;

#ifndef _WIN32
std::vector<std::string> filesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Debian's FFmpeg; the tests skip without it.
class RealFfmpeg : public ::testing::Test {
 protected:
  FfmpegTool ffmpeg{"ffmpeg", 60s};
  TempFolder out;

  void SetUp() override {
    if (!ffmpeg.run({"-version"})) GTEST_SKIP() << "no ffmpeg on PATH";
  }

  // A take as HLAE leaves it: "kestrum/video.mp4" from `source` (a lavfi
  // graph) and, when `toneSeconds` > 0, a tone as "audio.wav".
  fs::path take(const std::string& clip, const std::string& source, double seconds, double toneSeconds) {
    const fs::path take = out / clip / "take0000";
    fs::create_directories(take / "kestrum");
    EXPECT_TRUE(ffmpeg.run({"-f", "lavfi", "-i", source, "-t", std::to_string(seconds), "-c:v", "libx264",
                            "-pix_fmt", "yuv420p", (take / "kestrum" / "video.mp4").string()}));
    if (toneSeconds > 0) {
      EXPECT_TRUE(ffmpeg.run({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t",
                              std::to_string(toneSeconds), (take / "audio.wav").string()}));
    }
    return take;
  }

  // The colour of the reel's picture at `second`, as one RGB pixel.
  std::string colourAt(const std::string& file, double second) {
    auto pixel = runChild({"ffmpeg", {"-loglevel", "quiet", "-nostdin", "-ss", std::to_string(second), "-i", file,
                                      "-frames:v", "1", "-vf", "scale=1:1", "-f", "rawvideo", "-pix_fmt",
                                      "rgb24", "pipe:1"}, 60s, {}});
    if (!pixel || pixel->output.size() != 3) return "?";
    const auto r = static_cast<unsigned char>(pixel->output[0]);
    const auto b = static_cast<unsigned char>(pixel->output[2]);
    return r > 200 && b < 60 ? "red" : b > 200 && r < 60 ? "blue" : "other";
  }
};

TEST_F(RealFfmpeg, AClipFileHoldsTheVideoAndTheSoundAtTheVideosLength) {
  struct Row {
    const char* name;
    double tone;  // seconds of sound HLAE wrote, 0 for none
    int audioStreams;
  };
  // HLAE's sound may run a little longer or stop a little early.
  for (const Row& row : {Row{"longer sound", 2.4, 1}, Row{"shorter sound", 1.8, 1}, Row{"no sound", 0, 0}}) {
    const std::string clip = std::string("01 ") + row.name;
    const fs::path take = this->take(clip, "testsrc=size=320x240:rate=30", 2, row.tone);
    auto made = makeClipFile(ffmpeg, take.string(), "kestrum", out.string(), clip);
    ASSERT_TRUE(made) << row.name << ": " << made.error().message();
    EXPECT_EQ(*made, (out / (clip + ".mp4")).string());
    auto facts = ffmpeg.probe(*made);
    ASSERT_TRUE(facts) << row.name;
    EXPECT_EQ(facts->videoStreams, 1) << row.name;
    EXPECT_EQ(facts->audioStreams, row.audioStreams) << row.name;
    EXPECT_NEAR(facts->seconds, 2.0, kLengthTolerance) << row.name;
    EXPECT_EQ(facts->video, "h264 320x240") << row.name;
    // The take is left for the caller to remove.
    EXPECT_TRUE(fs::exists(take / "kestrum" / "video.mp4"));
  }
  // No scratch folder stays behind.
  EXPECT_EQ(filesIn(out.path()), (std::vector<std::string>{"01 longer sound", "01 longer sound.mp4", "01 no sound",
                                                             "01 no sound.mp4", "01 shorter sound",
                                                             "01 shorter sound.mp4"}));
}

TEST_F(RealFfmpeg, ATakenNameOrALinkThereGetsTheNextFreeName) {
  const fs::path take = this->take("01 a", "testsrc=size=320x240:rate=30", 1, 1);
  writeFile(out / "01 a.mp4", "an editor's own file");
  TempFolder elsewhere;
  writeFile(elsewhere / "victim", "untouched");
  fs::create_symlink(elsewhere / "victim", out / "01 a (2).mp4");
  auto made = makeClipFile(ffmpeg, take.string(), "kestrum", out.string(), "01 a");
  ASSERT_TRUE(made) << made.error().message();
  EXPECT_EQ(*made, (out / "01 a (3).mp4").string());
  EXPECT_EQ(readFile(out / "01 a.mp4"), "an editor's own file");
  EXPECT_EQ(readFile(elsewhere / "victim"), "untouched");
}

TEST_F(RealFfmpeg, TheReelPlaysTheClipsInOrder) {
  std::vector<ReelPart> parts;
  for (const auto& [name, colour, seconds] : {std::tuple{"01 red", "red", 1.0}, std::tuple{"02 blue", "blue", 2.0}}) {
    const fs::path take = this->take(name, std::string("color=c=") + colour + ":size=320x240:rate=30", seconds, seconds);
    auto made = makeClipFile(ffmpeg, take.string(), "kestrum", out.string(), name);
    ASSERT_TRUE(made) << made.error().message();
    parts.push_back({name, *made});
  }
  auto reel = makeReel(ffmpeg, parts, out.string(), "Сессия 0001 — ролик");
  ASSERT_TRUE(reel) << reel.error().message();
  EXPECT_EQ(*reel, (out / "Сессия 0001 — ролик.mp4").string());
  auto facts = ffmpeg.probe(*reel);
  ASSERT_TRUE(facts);
  EXPECT_NEAR(facts->seconds, 3.0, 0.3);
  EXPECT_EQ(facts->audioStreams, 1);
  EXPECT_EQ(colourAt(*reel, 0.5), "red");
  EXPECT_EQ(colourAt(*reel, 2.0), "blue");
}

// FFmpeg's concat list reads a quote or a backslash in a name its own way:
// each clip must reach the reel under the name it has.
TEST_F(RealFfmpeg, TheReelReadsNamesWithQuotesAndBackslashes) {
  EXPECT_EQ(concatListLine("C:\\Clips\\01 a.mp4"), "file 'C:\\Clips\\01 a.mp4'\n");
  EXPECT_EQ(concatListLine("/c/02 O'Neil ''.mp4"), "file '/c/02 O'\\''Neil '\\'''\\''.mp4'\n");

  std::vector<ReelPart> parts;
  for (const auto& [name, colour] : {std::pair{"01 O'Neil 2K", "red"}, std::pair{"02 back\\slash 'x' 3K", "blue"}}) {
    const fs::path take = this->take(name, std::string("color=c=") + colour + ":size=320x240:rate=30", 1, 1);
    auto made = makeClipFile(ffmpeg, take.string(), "kestrum", out.string(), name);
    ASSERT_TRUE(made) << made.error().message();
    parts.push_back({name, *made});
  }
  auto reel = makeReel(ffmpeg, parts, out.string(), "reel");
  ASSERT_TRUE(reel) << reel.error().message();
  auto facts = ffmpeg.probe(*reel);
  ASSERT_TRUE(facts);
  EXPECT_NEAR(facts->seconds, 2.0, 0.3);
  EXPECT_EQ(colourAt(*reel, 0.5), "red");
  EXPECT_EQ(colourAt(*reel, 1.5), "blue");
}

TEST_F(RealFfmpeg, FailuresNameTheCauseAndLeaveTheTake) {
  // A video HLAE's FFmpeg broke off.
  const fs::path broken = out / "01 broken" / "take0000";
  writeFile(broken / "kestrum" / "video.mp4", "not a video");
  writeFile(broken / "audio.wav", "RIFF");
  auto made = makeClipFile(ffmpeg, broken.string(), "kestrum", out.string(), "01 broken");
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().message().rfind("файл клипа не собран: FFmpeg не справился: ", 0), 0u)
      << made.error().message();
  EXPECT_NE(made.error().message().find("video.mp4"), std::string::npos) << made.error().message();
  EXPECT_EQ(readFile(broken / "kestrum" / "video.mp4"), "not a video");
  EXPECT_EQ(filesIn(out.path()), std::vector<std::string>{"01 broken"});

  // A clip of another size cannot be joined by stream copy: it is named.
  std::vector<ReelPart> parts;
  for (const auto& [name, size] : {std::pair{"01 small", "320x240"}, std::pair{"02 large", "640x480"}}) {
    const fs::path take = this->take(name, std::string("testsrc=size=") + size + ":rate=30", 1, 1);
    parts.push_back({name, *makeClipFile(ffmpeg, take.string(), "kestrum", out.string(), name)});
  }
  auto reel = makeReel(ffmpeg, parts, out.string(), "reel");
  ASSERT_FALSE(reel);
  EXPECT_EQ(reel.error().message().rfind("Клип «02 large» не подходит для ролика: ", 0), 0u) << reel.error().message();
  EXPECT_FALSE(fs::exists(out / "reel.mp4"));
}

TEST_F(RealFfmpeg, ARunEndsAtItsTimeLimitOrWhenStopped) {
  const std::vector<std::string> endless{"-re", "-f", "lavfi", "-i", "testsrc", "-f", "null", "-"};
  auto late = FfmpegTool("ffmpeg", 300ms).run(endless);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().message(), "FFmpeg не уложился во время.");
  auto stopped = FfmpegTool("ffmpeg", 60s, [] { return true; }).run(endless);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message(), "запись остановлена");
}
#endif

TEST(HlaeFfmpeg, WhereHlaeLooksForIt) {
  EXPECT_EQ(hlaeFolderOf("C:\\HLAE\\x64\\AfxHookSource2.dll"), "C:\\HLAE");
  EXPECT_EQ(hlaeFolderOf("AfxHookSource2.dll"), "");
  const std::pair<std::string, std::string> inis[] = {
      {"[Ffmpeg]\nPath=C:\\ffmpeg\\bin\\ffmpeg.exe\n", "C:\\ffmpeg\\bin\\ffmpeg.exe"},
      {"\xEF\xBB\xBF; HLAE's example\r\n[ffmpeg]\r\n  path =  \"D:\\Tools\\ffmpeg.exe\"  \r\n", "D:\\Tools\\ffmpeg.exe"},
      {"[Other]\nPath=C:\\x.exe\n[Ffmpeg]\nVersion=7\n", ""},
      {"Path=C:\\outside-a-section.exe\n", ""},
  };
  for (const auto& [ini, path] : inis) EXPECT_EQ(ffmpegPathIn(ini), path) << ini;

  TempFolder hlae;
  EXPECT_EQ(hlaeFfmpeg(hlae.string()), (hlae / "ffmpeg" / "bin" / "ffmpeg.exe").string());
  writeFile(hlae / "ffmpeg" / "ffmpeg.ini", "[Ffmpeg]\nPath=E:\\ffmpeg.exe\n");
  EXPECT_EQ(hlaeFfmpeg(hlae.string()), "E:\\ffmpeg.exe");
  // Past MAX_PATH HLAE ignores the setting.
  writeFile(hlae / "ffmpeg" / "ffmpeg.ini", "[Ffmpeg]\nPath=E:\\" + std::string(260, 'f') + "\n");
  EXPECT_EQ(hlaeFfmpeg(hlae.string()), (hlae / "ffmpeg" / "bin" / "ffmpeg.exe").string());
}

}  // namespace
}  // namespace kestrum
