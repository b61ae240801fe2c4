#include "clips/ffmpeg_tool.h"

#include <cstdio>
#include <regex>

#include "platform/child_process.h"

namespace kestrum {
namespace {

constexpr size_t kErrorLines = 6;

}  // namespace

FfmpegTool::FfmpegTool(std::string program, std::chrono::milliseconds timeLimit,
                       std::function<bool()> stopped)
    : program_(std::move(program)), timeLimit_(timeLimit), stopped_(std::move(stopped)) {}

Status FfmpegTool::run(const std::vector<std::string>& args) const {
  ChildRun child{program_, {"-hide_banner", "-nostdin"}, timeLimit_, stopped_};
  child.args.insert(child.args.end(), args.begin(), args.end());
  KESTRUM_TRY_ASSIGN(const ChildOutcome outcome, runChild(child));
  if (outcome.stopped) return fail(Message::ClipStopped);
  if (outcome.timedOut) return fail(Message::FfmpegTimedOut);
  if (outcome.exitCode != 0) {
    const std::string tail = lastLines(outcome.output, kErrorLines);
    const Text said =
        tail.empty() ? Text(Message::FfmpegExitCode).with(std::to_string(outcome.exitCode)) : Text(tail);
    return fail(Error::wrap(Message::FfmpegFailed, Error(said)));
  }
  return {};
}

Result<MediaFacts> FfmpegTool::probe(const std::string& file) const {
  // With an input and no output FFmpeg describes the input and exits 1.
  KESTRUM_TRY_ASSIGN(const ChildOutcome outcome,
                     runChild({program_, {"-hide_banner", "-nostdin", "-i", file}, timeLimit_, stopped_}));
  if (outcome.stopped) return fail(Message::ClipStopped);
  if (outcome.timedOut) return fail(Message::FfmpegTimedOut);
  if (auto facts = mediaFactsIn(outcome.output)) return *facts;
  return fail(Error::wrap(Message::FfmpegFailed, Error(lastLines(outcome.output, kErrorLines))));
}

std::optional<MediaFacts> mediaFactsIn(std::string_view report) {
  static const std::regex duration(R"(Duration: (\d+):(\d\d):(\d\d(?:\.\d+)?))");
  static const std::regex stream(R"(Stream #\d+:\d+[^:]*: (Video|Audio): ([A-Za-z0-9_]+)[^\n]*)");
  static const std::regex size(R"(, (\d{2,5})x(\d{2,5}))");
  const std::string text(report);
  std::smatch found;
  if (!std::regex_search(text, found, duration)) return std::nullopt;
  MediaFacts facts;
  facts.seconds = std::stod(found[1]) * 3600 + std::stod(found[2]) * 60 + std::stod(found[3]);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), stream); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    if (m[1] == "Video") {
      if (facts.videoStreams++ == 0) {
        const std::string line = m[0];
        std::smatch dimensions;
        facts.video = m[2].str();
        if (std::regex_search(line, dimensions, size)) facts.video += " " + dimensions[1].str() + "x" + dimensions[2].str();
      }
    } else {
      ++facts.audioStreams;
    }
  }
  return facts;
}

}  // namespace kestrum
