/*
 * Parses the line-based match script in two passes. The first pass splits each line into words. A
 * line whose first word is an integer becomes a timeline event, checked against the verb table for
 * argument count and non-decreasing ticks. Any other line is a setting or player declaration, and
 * all of those must come before the first event. The second pass walks the finished timeline and
 * checks each verb's arguments, including that every named player was declared. Errors go through
 * lineError so they carry the line number.
 */
#include "match_script.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace demowriter {

using kestrum::Error;
using kestrum::Result;

namespace {

// Splits a line into words; "double quoted" words may hold spaces and may be
// empty. A # outside quotes starts a comment.
Result<std::vector<std::string>> words(std::string_view line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    // Spaces, tabs and carriage returns only separate words, so CRLF input parses like LF input.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      // A quote ends at the next quote, with no escapes, and "" gives an empty word.
      size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) return kestrum::fail("unterminated quote");
      out.emplace_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      // A quote is not a stop character here, so ab"c stays one word. A # stops the word, so a#b
      // yields a and then the comment.
      size_t end = line.find_first_of(" \t\r#", i);
      if (end == std::string_view::npos) end = line.size();
      out.emplace_back(line.substr(i, end - i));
      i = end;
    }
  }
  return out;
}

// Succeeds only when the whole string is consumed and in range. For example, "12x" and "+5" both
// fail, and "-1" fails for an unsigned target.
template <class T>
bool number(std::string_view s, T& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// Matching is case-sensitive, so "t" or "ct" is rejected.
std::optional<int> side(std::string_view s) {
  if (s == "T") return kSideT;
  if (s == "CT") return kSideCT;
  if (s == "spec") return kSideSpectator;
  return std::nullopt;
}

struct VerbRule {
  std::string_view verb;
  size_t minArgs, maxArgs;
};

// Counts exclude the tick and the verb. kill takes killer, victim and weapon, plus up to seven
// flags, one per kind parseKillFlags accepts, for 3 to 10.
constexpr VerbRule kVerbs[] = {
    {"warmup", 1, 1},     {"match_start", 0, 0}, {"round_start", 0, 0}, {"freeze_end", 0, 64},
    {"equip", 1, 64},     {"kill", 3, 10},       {"suicide", 2, 2},     {"disconnect", 1, 1},
    {"round_end", 2, 2},  {"swap", 0, 0},        {"clan", 2, 2},        {"team", 2, 2},
    {"end", 0, 0},
};

// Builds the "line N: " prefix in a 32-byte buffer, which is room for any int.
Error lineError(int line, const std::string& what) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "line %d: ", line);
  return Error(buf + what);
}

}  // namespace

// Exact name match; returns null when no player has that name.
const ScriptPlayer* MatchScript::player(std::string_view name) const {
  for (const ScriptPlayer& p : players)
    if (p.name == name) return &p;
  return nullptr;
}

Result<MatchScript> parseMatchScript(std::string_view text) {
  MatchScript s;
  int lineNo = 0;
  size_t pos = 0;
  // The <= test still reads a last line that has no newline. Text ending in '\n' yields one extra
  // empty line, which is then skipped.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    auto ws = words(line);
    if (!ws) return std::unexpected(lineError(lineNo, ws.error().message()));
    std::vector<std::string>& w = *ws;
    if (w.empty()) continue;
    auto bad = [&](const std::string& what) { return std::unexpected(lineError(lineNo, what)); };
    const std::string& key = w[0];
    int64_t tick = 0;
    // Any line whose first word parses as an integer is treated as a timeline entry.
    if (number(key, tick)) {
      if (tick < 0) return bad("negative tick");
      // Equal ticks are allowed, and events on the same tick keep their file order.
      if (!s.timeline.empty() && tick < s.timeline.back().tick) return bad("tick goes back");
      if (w.size() < 2) return bad("missing verb");
      ScriptEvent e{tick, w[1], {w.begin() + 2, w.end()}, lineNo};
      const VerbRule* rule = nullptr;
      for (const VerbRule& r : kVerbs)
        if (r.verb == e.verb) rule = &r;
      if (!rule) return bad("unknown verb " + e.verb);
      if (e.args.size() < rule->minArgs || e.args.size() > rule->maxArgs)
        return bad("wrong number of arguments for " + e.verb);
      s.timeline.push_back(std::move(e));
      continue;
    }
    // Once the first event is seen, any later setting or player line is an error.
    if (!s.timeline.empty()) return bad("settings and players come before the timeline");
    if (key == "map" && w.size() == 2) {
      s.map = w[1];
    } else if (key == "tickrate" && w.size() == 2) {
      // "none" keeps the default rate value but stops the rate from being sent.
      if (w[1] == "none") s.sendTickRate = false;
      else if (!number(w[1], s.tickRate) || s.tickRate <= 0) return bad("bad tick rate");
    } else if (key == "maxrounds" && w.size() == 2) {
      int n = 0;
      if (w[1] == "none") s.maxRounds.reset();
      else if (number(w[1], n)) s.maxRounds = n;
      else return bad("bad maxrounds");
    } else if (key == "build" && w.size() == 2) {
      if (!number(w[1], s.build)) return bad("bad build");
    } else if (key == "roundevents" && w.size() == 2 && (w[1] == "native" || w[1] == "props")) {
      s.nativeRoundEvents = w[1] == "native";
    } else if (key == "movement" && w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
      s.movement = w[1] == "on";
    } else if (key == "clan" && w.size() == 3) {
      auto sd = side(w[1]);
      if (!sd || *sd == kSideSpectator) return bad("clan needs T or CT");
      s.clan[*sd] = w[2];
    } else if (key == "player" && w.size() == 5) {
      ScriptPlayer p;
      // Slots run from 0 to 62.
      if (!number(w[1], p.slot) || p.slot < 0 || p.slot > 62) return bad("bad slot");
      p.name = w[2];
      // "bot" leaves steamID at 0, while a human needs a nonzero integer id.
      if (w[3] == "bot") p.bot = true;
      else if (!number(w[3], p.steamID) || p.steamID == 0) return bad("bad Steam ID");
      auto sd = side(w[4]);
      if (!sd) return bad("bad side");
      p.side = *sd;
      // The check runs before push_back, so the new player is never compared with itself. A
      // repeated slot or a repeated name is rejected.
      for (const ScriptPlayer& o : s.players)
        if (o.slot == p.slot || o.name == p.name) return bad("duplicate player");
      s.players.push_back(std::move(p));
    } else {
      // A known key with the wrong word count also lands here. For example, a bare "map" reports
      // "unknown setting map".
      return bad("unknown setting " + key);
    }
  }
  // Every name in the timeline must be a declared player.
  for (const ScriptEvent& e : s.timeline) {
    auto need = [&](const std::string& name) -> kestrum::Status {
      if (!s.player(name)) return kestrum::fail(lineError(e.line, "unknown player " + name));
      return {};
    };
    // Every argument from index from on must be Name=value, split at the first '=', with an
    // integer value and a declared Name.
    auto assignments = [&](size_t from) -> kestrum::Status {
      for (size_t i = from; i < e.args.size(); ++i) {
        size_t eq = e.args[i].find('=');
        int value = 0;
        if (eq == std::string::npos || !number(std::string_view(e.args[i]).substr(eq + 1), value))
          return kestrum::fail(lineError(e.line, "expected Name=value, got " + e.args[i]));
        KESTRUM_TRY(need(e.args[i].substr(0, eq)));
      }
      return {};
    };
    if (e.verb == "warmup" && e.args[0] != "on" && e.args[0] != "off")
      return std::unexpected(lineError(e.line, "warmup needs on or off"));
    if (e.verb == "freeze_end" || e.verb == "equip") KESTRUM_TRY(assignments(0));
    if (e.verb == "kill") {
      // The word world stands for no killer and skips the player check.
      if (e.args[0] != "world") KESTRUM_TRY(need(e.args[0]));
      KESTRUM_TRY(need(e.args[1]));
      // Flags start after killer, victim and weapon. This call only validates them, and its result
      // is discarded.
      if (auto flags = parseKillFlags(e.args, 3); !flags)
        return std::unexpected(lineError(e.line, flags.error().message()));
    }
    if (e.verb == "suicide" || e.verb == "disconnect") KESTRUM_TRY(need(e.args[0]));
    if (e.verb == "team") {
      KESTRUM_TRY(need(e.args[0]));
      if (!side(e.args[1])) return std::unexpected(lineError(e.line, "bad side"));
    }
    if (e.verb == "clan") {
      auto sd = side(e.args[0]);
      if (!sd || *sd == kSideSpectator) return std::unexpected(lineError(e.line, "clan needs T or CT"));
    }
    if (e.verb == "round_end") {
      int reason = 0;
      // The winner must be T, CT or none, and the reason must be an integer.
      if (e.args[0] != "T" && e.args[0] != "CT" && e.args[0] != "none")
        return std::unexpected(lineError(e.line, "round_end winner must be T, CT or none"));
      if (!number(e.args[1], reason)) return std::unexpected(lineError(e.line, "bad reason code"));
    }
  }
  // This runs after the timeline checks, so a timeline naming anyone fails first with "unknown
  // player".
  if (s.players.empty()) return kestrum::fail("the script declares no player");
  return s;
}

// Flags may repeat or come in any order, and a later dist= replaces an earlier one.
kestrum::Result<KillFlags> parseKillFlags(const std::vector<std::string>& words, size_t from) {
  KillFlags f;
  for (size_t i = from; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "headshot") f.headshot = true;
    else if (w == "wallbang") f.wallbang = true;
    else if (w == "noscope") f.noScope = true;
    else if (w == "smoke") f.smoke = true;
    else if (w == "blind") f.blind = true;
    else if (w == "air") f.air = true;
    else if (w.starts_with("dist=")) {
      char* end = nullptr;
      const std::string value = w.substr(5);
      // "dist=" fails on the empty test and "dist=12.5m" fails on *end. The !(x >= 0) test rejects
      // negatives and also NaN, since comparisons with NaN are false.
      f.distance = std::strtof(value.c_str(), &end);
      if (value.empty() || *end != '\0' || !(f.distance >= 0)) return kestrum::fail("bad distance " + w);
    } else {
      return kestrum::fail("unknown kill flag " + w);
    }
  }
  return f;
}

}  // namespace demowriter
