// FFmpeg as the clip files use it: the one place it is started. Each run
// has a time limit and ends at once when the caller's stop says so; a
// failure carries the last lines FFmpeg wrote.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"

namespace kestrum {

// What a media file holds, as FFmpeg reads it.
struct MediaFacts {
  int videoStreams = 0;
  int audioStreams = 0;
  double seconds = 0;    // the container's length
  std::string video;     // the first video stream's codec and size ("h264 1280x720"), for comparing
};

class FfmpegTool {
 public:
  // program: a path, or on Linux the bare name "ffmpeg". stopped: asked
  // while FFmpeg runs; empty for never.
  FfmpegTool(std::string program, std::chrono::milliseconds timeLimit,
             std::function<bool()> stopped = {});

  // Runs FFmpeg with `args` (after "-hide_banner -nostdin"); fails unless
  // it exits 0: FfmpegFailed with its last lines, FfmpegTimedOut, or
  // ClipStopped when the stop said so.
  Status run(const std::vector<std::string>& args) const;

  // Reads the streams and length of `file`.
  Result<MediaFacts> probe(const std::string& file) const;

  const std::string& program() const { return program_; }

 private:
  std::string program_;
  std::chrono::milliseconds timeLimit_;
  std::function<bool()> stopped_;
};

// The facts in FFmpeg's report on one input ("Duration: 00:00:05.02, ..."
// and "Stream #0:0...: Video: h264 ..., 1280x720 ..."); none without a
// Duration line.
std::optional<MediaFacts> mediaFactsIn(std::string_view report);

}  // namespace kestrum
