// The analysis of several demos in one request: the page asks for the
// columns off screen a handful at a time, as each request costs the browser
// more than a cached analysis costs the program.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "analysis/records_json.h"
#include "service/commands.h"

namespace kestrum {
namespace {

// One demo's part of the answer: its analysis, or why there is none.
struct DemoAnalysis {
  DemoID ID;
  std::optional<Demo> Analysis;
  std::string Error;
};

}  // namespace

template <>
struct json::Binding<DemoAnalysis> {
  static constexpr auto fields = std::make_tuple(
      field("id", &DemoAnalysis::ID),
      field("demo", &DemoAnalysis::Analysis, omitEmpty),
      field("error", &DemoAnalysis::Error, omitEmpty));
};

ApiResult analyzeDemos(App& app, const Session& session, const std::vector<DemoID>& demos,
                       Language language) {
  if (demos.size() > kMostDemosAtOnce) return commandFailed(Message::TooManyDemos);
  std::vector<DemoAnalysis> analyses;
  analyses.reserve(demos.size());
  for (const DemoID& id : demos) {
    DemoAnalysis& part = analyses.emplace_back(DemoAnalysis{id, std::nullopt, {}});
    auto found = app.sources.find(session.Folder, id);
    if (!found) {
      part.Error = found.error().message(language);
      continue;
    }
    if (!*found) {
      part.Error = Text(Message::DemoChanged).in(language);
      continue;
    }
    auto demo = app.catalog->read(**found);
    if (demo) part.Analysis = std::move(*demo);
    else part.Error = demo.error().message(language);
  }
  ApiResult result;
  result.answer.set("analyses", analyses);
  return result;
}

}  // namespace kestrum
