// The files an editor takes from a recording: one clip file per recorded
// take (HLAE's silent video with the take's sound beside it), and the reel
// of a recording's clip files joined in order. Neither re-encodes the
// video: it is copied as HLAE wrote it, so all clips of one recording share
// codec, size and frame rate and join without a pass over the frames.
//
// FFmpeg writes into a scratch folder of our own in the output folder; the
// finished file then takes a name nobody held (new_file.h). A failure
// leaves the take as it was.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "clips/ffmpeg_tool.h"

namespace kestrum {

// The sound HLAE records beside the streams, and the stream's video.
inline constexpr std::string_view kTakeAudio = "audio.wav";
inline constexpr std::string_view kStreamVideo = "video.mp4";

// The most the sound may differ from the video in a finished clip file.
inline constexpr double kLengthTolerance = 0.2;

// Writes "<stem>.mp4" (or the next free name) in `outputFolder` from the
// take's "<stream>\video.mp4" and, when there, its "audio.wav" (AAC,
// 192 kb/s), with the index at the front. Checks that the file holds the
// one video stream, the sound when the take had one, and the video's length
// within kLengthTolerance, then answers its path. The take is not touched.
Result<std::string> makeClipFile(const FfmpegTool& ffmpeg, const std::string& take,
                                 std::string_view stream, const std::string& outputFolder,
                                 std::string_view stem);

struct ReelPart {
  std::string name;  // the clip as the user knows it, for a failure
  std::string file;
};

// Joins the clip files in order into "<stem>.mp4" (or the next free name)
// in `outputFolder` through FFmpeg's concat demuxer with stream copy.
// Every clip is read first; one that cannot be read, or whose video differs
// from the first one's, is named in the failure.
Result<std::string> makeReel(const FfmpegTool& ffmpeg, const std::vector<ReelPart>& parts,
                             const std::string& outputFolder, std::string_view stem);

// A line of FFmpeg's concat list naming `path`: quoted, each quote written
// as '\'' so that any name reads back as it is.
std::string concatListLine(std::string_view path);

}  // namespace kestrum
