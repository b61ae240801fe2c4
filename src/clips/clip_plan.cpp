#include "clips/clip_plan.h"

#include <algorithm>
#include <cmath>

#include "base/path_rules.h"
#include "clips/clip_names.h"
#include "game/console_lines.h"
#include "report/editor_report.h"

namespace kestrum {
namespace {

int64_t ticksOf(double seconds, double rate) {
  return static_cast<int64_t>(std::llround(seconds * rate));
}

// The first and last tick of what the moment is about: its kills (or its
// team kill), else its clutch, else the moment's own tick.
std::pair<int64_t, int64_t> killSpan(const Moment& m) {
  std::vector<int64_t> ticks;
  for (const Frag& f : m.Kills) ticks.push_back(f.Tick);
  if (m.TeamKill) ticks.push_back(m.TeamKill->Tick);
  if (ticks.empty() && m.Clutch) ticks.push_back(m.Clutch->Tick);
  if (ticks.empty()) ticks.push_back(m.Tick);
  const auto [low, high] = std::minmax_element(ticks.begin(), ticks.end());
  return {*low, *high};
}

bool onlyDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::vector<PlannedClip> planClips(const Session& session, const ClipOptions& options,
                                   const DemoFinder& findDemo) {
  std::vector<PlannedClip> plan;
  int64_t number = 0;
  for (const ReportEntry& entry : reportOrder(session)) {
    const DemoInfo& demo = entry.favorite->Demo;
    const Moment& m = entry.favorite->Moment;
    PlannedClip planned;
    planned.number = ++number;
    planned.demoName = demo.Name;
    planned.round = m.Round;
    planned.player = m.Player;
    planned.name = clipFolderName(number, demo.Name, m.Round, m.Player,
                                  static_cast<int64_t>(m.Kills.size()));
    planned.folder = joinPath(options.folder, planned.name);
    planned.reportText = momentReport(session, entry, options.language);

    auto found = findDemo(demo.ID);
    const std::string steamId = steamIDText(m.SteamID);
    if (!found || !*found || splitsConsoleLine((*found)->Path)) {
      planned.reason = Message::ClipDemoNotOpened;
    } else if (m.ObserverSlot <= 0 || !onlyDigits(steamId)) {
      planned.reason = Message::ClipCameraUnverified;
    } else {
      const double rate = demo.TickRate > 0 ? demo.TickRate : kDefaultTickRate;
      const auto [first, last] = killSpan(m);
      const int64_t start =
          std::max<int64_t>(1, options.before ? first - ticksOf(*options.before, rate) : m.PreviewTick);
      const int64_t end = std::max(start + 1, last + ticksOf(options.after, rate));
      planned.seconds = static_cast<double>(end - start) / rate;
      planned.clip = RecordingClip{(*found)->Path, start, end, steamId, m.ObserverSlot, planned.folder};
    }
    plan.push_back(std::move(planned));
  }
  return plan;
}

}  // namespace kestrum
