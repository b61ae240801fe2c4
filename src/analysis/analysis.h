// analyzeDemo: one CS2 demo file in, one Demo record out. Runs the parser
// once over the whole file and returns after its end.
//
// Threading: an analysis runs entirely on the calling thread; separate
// analyses share nothing and may run at the same time.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "base/error.h"
#include "parser/parser.h"
#include "analysis/records.h"

namespace kestrum {

// Errors, besides the parser's own ("failed to open file: ...", "failed to
// parse demo: ..."), which pass unchanged:
//   Message::NoFinishedRounds — no counted round end;
//   Message::ParseFailed with the failure's text — a failure raised during
//   the parse.
// The ID and Name of `source` go into the Demo as given; its Path is the
// file to read. `stop`, when given, ends the parse early once it holds true
// (dem::Settings::stop): the analysis then fails with the parser's error.
Result<Demo> analyzeDemo(const Source& source, const std::atomic<bool>* stop = nullptr);

// The parser entry analyzeDemo runs; dem::parseFile in the product. Tests
// hand in a scripted event source of the same shape.
using ParseFn =
    std::function<Status(const std::string& path, const dem::Settings&, const dem::SetupFn&)>;

// analyzeDemo over any parser entry.
Result<Demo> analyzeWith(const Source& source, const ParseFn& parse,
                         const std::atomic<bool>* stop = nullptr);

}  // namespace kestrum
