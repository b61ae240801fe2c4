#include "report/editor_report.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "report/tenths.h"
#include "storage/demo_time.h"

namespace kestrum {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string rule() {
  std::string line;
  for (int i = 0; i < 48; ++i) line += "─";
  return line;
}

int64_t ratingOf(const Session& session, const std::string& momentId) {
  if (!session.Ratings) return 0;
  const auto found = session.Ratings->find(momentId);
  return found == session.Ratings->end() ? 0 : found->second;
}

// A favourite keeps its moment as it was when starred, so a distance from
// before analyses dropped impossible ones can still be here.
bool plausibleDistance(double metres) { return metres > 0 && metres <= kMaxKillDistance; }

// " · за 0,3 с": how long the moment's kills took, as its card says it.
// Kills a tick or three apart would read "0,0", as if at once.
std::string killTime(int64_t ticks, double rate) {
  const double seconds = static_cast<double>(ticks) / (rate > 0 ? rate : kDefaultTickRate);
  return " · за " + (seconds < 0.05 ? std::string("<0,1") : tenths(seconds)) + " с";
}

// What the game noted about a kill, in the words of the page's kill rows
// (killTags in web/app/facts.js), so that an editor finds it in the clip.
std::string killContext(const Frag& f) {
  std::string out;
  if (f.Headshot) out += " · HS";
  if (f.Wallbang) out += " · прострел";
  if (f.NoScope) out += " · без прицела";
  if (f.ThroughSmoke) out += " · сквозь дым";
  if (f.Blind) out += " · вслепую";
  if (f.InAir) out += " · в воздухе";
  if (plausibleDistance(f.Distance)) out += " · " + tenths(f.Distance) + " м";
  return out;
}

// The page's cards name a moment's round, kills, their time, the opening,
// knife, clutch, team kill and headshots as these lines do, in the cards'
// order (momentLabels in web/app/facts.js).
void writeMoment(std::string& out, const Session& session, const std::string& momentId,
                 const Favorite& favorite) {
  const Moment& m = favorite.Moment;
  out += "\nРаунд " + std::to_string(m.Round) + " · " + m.Player + " (" + m.Side + ")";
  const double rate = favorite.Demo.TickRate;
  if (!m.Kills.empty()) out += " · " + std::to_string(m.Kills.size()) + "K";
  if (m.Duration > 0) out += killTime(m.Duration, rate);
  if (m.Opening) out += " · открытие";
  if (m.Knife) out += " · нож";
  if (m.Clutch) {
    out += " · выигранный клатч 1×" + std::to_string(m.Clutch->Opponents) + " (с тика " +
           std::to_string(m.Clutch->Tick) + ")";
  }
  if (m.TeamKill) out += " · тимкилл";
  if (const int64_t rating = ratingOf(session, momentId); rating > 0) {
    out += " · рейтинг " + std::to_string(rating) + "/5";
  }
  out += "\nСтарт просмотра: " + demoTime(m.PreviewTick, rate) + " · тик " +
         std::to_string(m.PreviewTick) + "\n";

  auto killLine = [&](const Frag& f) {
    out += "  " + demoTime(f.Tick, rate) + " · тик " + std::to_string(f.Tick) + " · " + f.Victim +
           " · " + f.Weapon + killContext(f) + "\n";
  };
  // A team kill is what the moment is about; the player's other kills would
  // only blur it.
  if (m.TeamKill) {
    killLine(*m.TeamKill);
  } else {
    for (const Frag& f : m.Kills) killLine(f);
  }
}

std::string withWindowsLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + kByteOrderMark.size());
  out += kByteOrderMark;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

std::vector<ReportEntry> reportOrder(const Session& session) {
  std::vector<ReportEntry> entries;
  if (session.Favorites) {
    for (const auto& [id, favorite] : *session.Favorites) entries.push_back({&id, &favorite});
  }
  std::sort(entries.begin(), entries.end(), [](const ReportEntry& a, const ReportEntry& b) {
    const Favorite& x = *a.favorite;
    const Favorite& y = *b.favorite;
    return std::tie(x.Demo.Name, x.Demo.ID, x.Moment.Round, x.Moment.Tick) <
           std::tie(y.Demo.Name, y.Demo.ID, y.Moment.Round, y.Moment.Tick);
  });
  return entries;
}

std::string momentReport(const Session& session, const ReportEntry& entry) {
  const DemoInfo& demo = entry.favorite->Demo;
  std::string out = demo.Match + " · " + demo.Map + "\nДемка: " + demo.Name + "\n";
  writeMoment(out, session, *entry.id, *entry.favorite);
  return withWindowsLineEnds(out);
}

std::string editorReport(const Session& session) {
  const std::vector<ReportEntry> entries = reportOrder(session);

  std::string out = "CS2 Kestrum\nСессия " + session.ID + " · моментов " +
                    std::to_string(entries.size()) + "\n";
  const DemoID* previousDemo = nullptr;
  for (const auto& [id, favorite] : entries) {
    const DemoInfo& demo = favorite->Demo;
    if (previousDemo == nullptr || *previousDemo != demo.ID) {
      out += "\n" + rule() + "\n" + demo.Match + " · " + demo.Map + "\nДемка: " + demo.Name + "\n";
      previousDemo = &demo.ID;
    }
    writeMoment(out, session, *id, *favorite);
  }
  return withWindowsLineEnds(out);
}

}  // namespace kestrum
