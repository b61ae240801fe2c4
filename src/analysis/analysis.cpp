#include "analysis/analysis.h"

#include <exception>

#include "analysis/finish_demo.h"
#include "analysis/match_tracker.h"

namespace kestrum {
Result<Demo> analyzeWith(const Source& source, const ParseFn& parse, const std::atomic<bool>* stop) {
  MatchTracker tracker(source);
  const dem::Settings settings{.stop = stop};
  // A handler or the parser itself may throw; that ends this analysis only,
  // as its error, and never reaches the caller as an exception.
  try {
    KESTRUM_TRY(parse(source.Path, settings, [&](dem::Parser& p) { tracker.attach(p); }));
  } catch (const std::exception& e) {
    return fail(Text(Message::ParseFailed).with(e.what()));
  } catch (...) {
    return fail(Text(Message::ParseFailed).with("unknown failure"));
  }

  Demo& demo = tracker.demo();
  if (demo.Rounds == 0) return fail(Message::NoFinishedRounds);
  finishDemo(demo, tracker.teamNames());
  return std::move(demo);
}

Result<Demo> analyzeDemo(const Source& source, const std::atomic<bool>* stop) {
  return analyzeWith(source, dem::parseFile, stop);
}

}  // namespace kestrum
