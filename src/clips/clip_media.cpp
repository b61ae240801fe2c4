#include "clips/clip_media.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

#include "base/hex.h"
#include "base/path_rules.h"
#include "platform/file_io.h"
#include "platform/new_file.h"

namespace kestrum {
namespace {

constexpr std::string_view kScratchPrefix = ".kestrum-media-";
constexpr int kScratchTries = 8;

// A folder of our own in `outputFolder`, removed with its content when it
// goes out of scope.
class Scratch {
 public:
  static Result<Scratch> make(const std::string& outputFolder) {
    std::random_device random;
    std::error_code error;
    for (int i = 0; i < kScratchTries; ++i) {
      uint8_t bits[8];
      for (uint8_t& b : bits) b = static_cast<uint8_t>(random());
      std::string path = joinPath(outputFolder, std::string(kScratchPrefix) + encodeHex(bits));
      error = fileio::makeDir(toFsPath(path));
      if (!error) return Scratch(std::move(path));
      if (error != std::errc::file_exists) break;
    }
    return fail(Error::system("create", outputFolder, error));
  }
  Scratch(Scratch&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  Scratch& operator=(Scratch&&) = delete;
  ~Scratch() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(toFsPath(path_), ignored);
  }
  std::string file(std::string_view name) const { return joinPath(path_, name); }

 private:
  explicit Scratch(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

bool isFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(toFsPath(path), error);
}

std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

}  // namespace

Result<std::string> makeClipFile(const FfmpegTool& ffmpeg, const std::string& take,
                                 std::string_view stream, const std::string& outputFolder,
                                 std::string_view stem) {
  const std::string video = joinPath(joinPath(take, stream), kStreamVideo);
  const std::string audio = joinPath(take, kTakeAudio);
  const bool withSound = isFile(audio);
  auto made = [&]() -> Result<std::string> {
    KESTRUM_TRY_ASSIGN(const MediaFacts source, ffmpeg.probe(video));
    KESTRUM_TRY_ASSIGN(Scratch scratch, Scratch::make(outputFolder));
    const std::string written = scratch.file("clip.mp4");
    std::vector<std::string> args{"-i", video};
    if (withSound) args.insert(args.end(), {"-i", audio});
    args.insert(args.end(), {"-map", "0:v:0"});
    if (withSound) args.insert(args.end(), {"-map", "1:a:0", "-c:a", "aac", "-b:a", "192k"});
    // The sound is cut to the video: HLAE may stop it a little later.
    args.insert(args.end(), {"-c:v", "copy", "-t", seconds(source.seconds), "-movflags", "+faststart",
                             "-f", "mp4", "-n", written});
    KESTRUM_TRY(ffmpeg.run(args));
    KESTRUM_TRY_ASSIGN(const MediaFacts result, ffmpeg.probe(written));
    const int soundStreams = withSound ? 1 : 0;
    if (result.videoStreams != 1 || result.audioStreams != soundStreams) {
      const Text streams = Text(Message::ClipFileStreams)
                               .with(std::to_string(result.videoStreams))
                               .with(std::to_string(result.audioStreams));
      return fail(Text(Message::ClipFileWrong).with(streams));
    }
    if (std::abs(result.seconds - source.seconds) > kLengthTolerance) {
      const Text length =
          Text(Message::ClipFileLength).with(seconds(result.seconds)).with(seconds(source.seconds));
      return fail(Text(Message::ClipFileWrong).with(length));
    }
    return moveToFreeName(written, outputFolder, stem, ".mp4");
  }();
  if (!made) return fail(Error::wrap(Message::ClipFileNotMade, std::move(made).error()));
  return made;
}

std::string concatListLine(std::string_view path) {
  std::string line = "file '";
  for (const char c : path) {
    if (c == '\'') {
      line += "'\\''";
    } else {
      line += c;
    }
  }
  return line + "'\n";
}

Result<std::string> makeReel(const FfmpegTool& ffmpeg, const std::vector<ReelPart>& parts,
                             const std::string& outputFolder, std::string_view stem) {
  std::string list;
  std::string firstVideo;
  for (const ReelPart& part : parts) {
    auto facts = ffmpeg.probe(part.file);
    const Text name(part.name);
    if (!facts) return fail(Error::wrap(Message::ReelClipUnfit, name, std::move(facts).error()));
    if (firstVideo.empty()) firstVideo = facts->video;
    if (facts->videoStreams != 1 || facts->video != firstVideo) {
      const Text differs = Text(Message::ReelVideoDiffers).with(facts->video).with(firstVideo);
      return fail(Error::wrap(Message::ReelClipUnfit, name, Error(differs)));
    }
    list += concatListLine(part.file);
  }
  auto made = [&]() -> Result<std::string> {
    KESTRUM_TRY_ASSIGN(Scratch scratch, Scratch::make(outputFolder));
    KESTRUM_TRY_ASSIGN(const std::string listFile, writeNewFile(scratch.file(""), "clips", ".txt", list));
    const std::string written = scratch.file("reel.mp4");
    KESTRUM_TRY(ffmpeg.run({"-f", "concat", "-safe", "0", "-i", listFile, "-map", "0", "-c", "copy",
                            "-movflags", "+faststart", "-f", "mp4", "-n", written}));
    return moveToFreeName(written, outputFolder, stem, ".mp4");
  }();
  if (!made) return fail(Error::wrap(Message::ReelNotMade, std::move(made).error()));
  return made;
}

}  // namespace kestrum
