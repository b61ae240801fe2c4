#include "report/editor_report.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "report/tenths.h"
#include "storage/demo_time.h"
#include "text/message.h"

namespace kestrum {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The words of the report in one language.
class Words {
 public:
  explicit Words(Language language) : language_(language) {}

  // The catalog's `message` with its "%s" marks filled by `values` in one
  // pass, in order: a name that holds "%s" itself is put in as it is.
  std::string operator()(Message message, std::initializer_list<std::string_view> values = {}) const {
    const std::string_view text = messageText(message, language_);
    std::string out;
    const std::string_view* value = values.begin();
    size_t at = 0;
    for (size_t mark; value != values.end() && (mark = text.find("%s", at)) != std::string_view::npos;) {
      out.append(text.substr(at, mark - at)).append(*value++);
      at = mark + 2;
    }
    return out.append(text.substr(at));
  }
  std::string tenths(double value) const {
    return kestrum::tenths(value, language_ == Language::Russian ? ',' : '.');
  }

 private:
  Language language_;
};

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

// " · in 0.3 s": how long the moment's kills took, as its card says it.
// Kills a tick or three apart would read "0.0", as if at once: "<0.1".
std::string killTime(const Words& say, int64_t ticks, double rate) {
  const double seconds = static_cast<double>(ticks) / (rate > 0 ? rate : kDefaultTickRate);
  const std::string shown = seconds < 0.05 ? "<" + say.tenths(0.1) : say.tenths(seconds);
  return " · " + say(Message::ReportKillTime, {shown});
}

// What the game noted about a kill, in the words of the page's kill rows
// (killTags in web/app/facts.js), so that an editor finds it in the clip.
std::string killContext(const Words& say, const Frag& f) {
  std::string out;
  if (f.Headshot) out += " · HS";
  if (f.Wallbang) out += " · " + say(Message::KillWallbang);
  if (f.NoScope) out += " · " + say(Message::KillNoScope);
  if (f.ThroughSmoke) out += " · " + say(Message::KillThroughSmoke);
  if (f.Blind) out += " · " + say(Message::KillBlind);
  if (f.InAir) out += " · " + say(Message::KillInAir);
  if (plausibleDistance(f.Distance)) out += " · " + say(Message::KillDistance, {say.tenths(f.Distance)});
  return out;
}

// The page's cards name a moment's round, kills, their time, the opening,
// knife, clutch, team kill and headshots as these lines do, in the cards'
// order (momentLabels in web/app/facts.js).
void writeMoment(std::string& out, const Words& say, const Session& session,
                 const std::string& momentId, const Favorite& favorite) {
  const Moment& m = favorite.Moment;
  out += "\n" + say(Message::ReportRound, {std::to_string(m.Round)}) + " · " + m.Player + " (" +
         m.Side + ")";
  const double rate = favorite.Demo.TickRate;
  if (!m.Kills.empty()) out += " · " + std::to_string(m.Kills.size()) + "K";
  if (m.Duration > 0) out += killTime(say, m.Duration, rate);
  if (m.Opening) out += " · " + say(Message::ReportOpening);
  if (m.Knife) out += " · " + say(Message::ReportKnife);
  if (m.Clutch) {
    out += " · " + say(Message::ReportClutch, {std::to_string(m.Clutch->Opponents),
                                               std::to_string(m.Clutch->Tick)});
  }
  if (m.TeamKill) out += " · " + say(Message::ReportTeamKill);
  if (const int64_t rating = ratingOf(session, momentId); rating > 0) {
    out += " · " + say(Message::ReportRating, {std::to_string(rating)});
  }
  out += "\n" + say(Message::ReportPreviewFrom,
                    {demoTime(m.PreviewTick, rate), std::to_string(m.PreviewTick)}) + "\n";

  auto killLine = [&](const Frag& f) {
    out += "  " + demoTime(f.Tick, rate) + " · " + say(Message::ReportTick, {std::to_string(f.Tick)}) +
           " · " + f.Victim + " · " + f.Weapon + killContext(say, f) + "\n";
  };
  // A team kill is what the moment is about; the player's other kills would
  // only blur it.
  if (m.TeamKill) {
    killLine(*m.TeamKill);
  } else {
    for (const Frag& f : m.Kills) killLine(f);
  }
}

// "<match> · <map>" and the demo file's name.
std::string demoLines(const Words& say, const DemoInfo& demo) {
  return demo.Match + " · " + demo.Map + "\n" + say(Message::ReportDemo, {demo.Name}) + "\n";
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

std::string momentReport(const Session& session, const ReportEntry& entry, Language language) {
  const Words say(language);
  std::string out = demoLines(say, entry.favorite->Demo);
  writeMoment(out, say, session, *entry.id, *entry.favorite);
  return withWindowsLineEnds(out);
}

std::string editorReport(const Session& session, Language language) {
  const Words say(language);
  const std::vector<ReportEntry> entries = reportOrder(session);

  std::string out = "CS2 Kestrum\n" +
                    say(Message::ReportHeader, {session.ID, std::to_string(entries.size())}) + "\n";
  const DemoID* previousDemo = nullptr;
  for (const auto& [id, favorite] : entries) {
    const DemoInfo& demo = favorite->Demo;
    if (previousDemo == nullptr || *previousDemo != demo.ID) {
      out += "\n" + rule() + "\n" + demoLines(say, demo);
      previousDemo = &demo.ID;
    }
    writeMoment(out, say, session, *id, *favorite);
  }
  return withWindowsLineEnds(out);
}

}  // namespace kestrum
