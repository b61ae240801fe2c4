#include "match_script.h"

#include <algorithm>
#include <stdexcept>

namespace kestrum::testing {

// The fake parser and its game state in one: handlers as registered, the
// state the script changes between events.
struct MatchScript::Game final : dem::Parser, dem::GameState {
  int64_t tick = 0;
  bool warmup = false;
  bool started = true;
  int64_t roundsPlayed = 0;
  std::vector<dem::Player> players;
  std::map<std::string, std::string, std::less<>> convars;
  std::map<int, dem::TeamState> teams;
  double rate = 64;

  std::function<void(const dem::FileHeader&)> fileHeader;
  std::function<void(const dem::FrameDone&)> frameDone;
  std::function<void(const dem::RoundStart&)> roundStart;
  std::function<void(const dem::FreezeTimeEnd&)> freezeTimeEnd;
  std::function<void(const dem::Kill&)> kill;
  std::function<void(const dem::PlayerDisconnected&)> disconnected;
  std::function<void(const dem::RoundEnd&)> roundEnd;

  // GameState
  int64_t ingameTick() const override { return tick; }
  bool isWarmupPeriod() const override { return warmup; }
  bool isMatchStarted() const override { return started; }
  int64_t totalRoundsPlayed() const override { return roundsPlayed; }
  std::vector<dem::Player> participants() const override {
    std::vector<dem::Player> out;
    for (const dem::Player& p : players) {
      if (p.connected && (p.side == dem::kSideT || p.side == dem::kSideCT)) out.push_back(p);
    }
    return out;
  }
  std::optional<std::string> convar(std::string_view name) const override {
    const auto it = convars.find(name);
    if (it == convars.end()) return std::nullopt;
    return it->second;
  }
  std::optional<dem::TeamState> team(int side) const override {
    const auto it = teams.find(side);
    if (it == teams.end()) return std::nullopt;
    return it->second;
  }

  // Parser
  void onFileHeader(std::function<void(const dem::FileHeader&)> h) override { fileHeader = std::move(h); }
  void onFrameDone(std::function<void(const dem::FrameDone&)> h) override { frameDone = std::move(h); }
  void onRoundStart(std::function<void(const dem::RoundStart&)> h) override { roundStart = std::move(h); }
  void onFreezeTimeEnd(std::function<void(const dem::FreezeTimeEnd&)> h) override {
    freezeTimeEnd = std::move(h);
  }
  void onKill(std::function<void(const dem::Kill&)> h) override { kill = std::move(h); }
  void onPlayerDisconnected(std::function<void(const dem::PlayerDisconnected&)> h) override {
    disconnected = std::move(h);
  }
  void onRoundEnd(std::function<void(const dem::RoundEnd&)> h) override { roundEnd = std::move(h); }
  const dem::GameState& state() const override { return *this; }
  double tickRate() const override { return rate; }

  template <class Handler, class Event>
  static void fire(const Handler& handler, const Event& event) {
    if (handler) handler(event);
  }
};

MatchScript::MatchScript() = default;

int MatchScript::player(const std::string& name, int side, uint64_t steamID) {
  const int index = static_cast<int>(players_.size());
  dem::Player p;
  p.steamID = steamID;
  p.userId = index + 10;
  p.name = name;
  p.side = side;
  p.entityIndex = index + 1;
  p.alive = true;
  p.equipmentValue = 4000;
  p.connected = true;
  players_.push_back(p);
  return index;
}

int MatchScript::bot(const std::string& name, int side) { return player(name, side, 0); }

MatchScript& MatchScript::add(Step step) {
  steps_.push_back(std::move(step));
  return *this;
}

MatchScript& MatchScript::change(std::function<void(Game&)> change) {
  return add([change = std::move(change)](Game& g) -> Status {
    change(g);
    return {};
  });
}

MatchScript& MatchScript::at(int64_t tick) {
  return change([tick](Game& g) { g.tick = tick; });
}
MatchScript& MatchScript::warmup(bool on) {
  return change([on](Game& g) { g.warmup = on; });
}
MatchScript& MatchScript::matchStarted(bool on) {
  return change([on](Game& g) { g.started = on; });
}
MatchScript& MatchScript::roundsPlayed(int64_t n) {
  return change([n](Game& g) { g.roundsPlayed = n; });
}
MatchScript& MatchScript::convar(const std::string& name, const std::string& value) {
  return change([name, value](Game& g) { g.convars[name] = value; });
}
MatchScript& MatchScript::clans(std::optional<std::string> ct, std::optional<std::string> t) {
  return change([ct, t](Game& g) {
    g.teams.erase(dem::kSideCT);
    g.teams.erase(dem::kSideT);
    if (ct) g.teams[dem::kSideCT] = dem::TeamState{.hasEntity = true, .clanName = *ct};
    if (t) g.teams[dem::kSideT] = dem::TeamState{.hasEntity = true, .clanName = *t};
  });
}
MatchScript& MatchScript::equipment(int who, int64_t value) {
  return change([who, value](Game& g) { g.players[who].equipmentValue = value; });
}
MatchScript& MatchScript::slot(int who, int64_t slot) {
  return change([who, slot](Game& g) { g.players[who].entityIndex = slot; });
}
MatchScript& MatchScript::side(int who, int side) {
  return change([who, side](Game& g) { g.players[who].side = side; });
}
MatchScript& MatchScript::tickRate(double rate) {
  tickRate_ = rate;
  return *this;
}

MatchScript& MatchScript::header(std::optional<std::string> map) {
  return change([map](Game& g) { Game::fire(g.fileHeader, dem::FileHeader{.mapName = map}); });
}
MatchScript& MatchScript::frame() {
  return change([](Game& g) { Game::fire(g.frameDone, dem::FrameDone{}); });
}
MatchScript& MatchScript::roundStart() {
  return change([](Game& g) {
    for (dem::Player& p : g.players) p.alive = p.connected;
    Game::fire(g.roundStart, dem::RoundStart{});
  });
}
MatchScript& MatchScript::freezeEnd() {
  return change([](Game& g) { Game::fire(g.freezeTimeEnd, dem::FreezeTimeEnd{}); });
}
MatchScript& MatchScript::kill(int killer, int victim, std::optional<dem::EquipmentKind> weapon,
                               bool headshot) {
  return change([=](Game& g) {
    dem::Kill k;
    k.victim = g.players[victim];
    if (killer != kWorld) k.killer = g.players[killer];
    if (weapon) k.weapon = dem::Weapon{.kind = *weapon};
    k.headshot = headshot;
    g.players[victim].alive = false;
    Game::fire(g.kill, k);
  });
}
MatchScript& MatchScript::disconnect(int who) {
  return change([who](Game& g) {
    const dem::Player leaving = g.players[who];
    g.players[who].connected = false;
    g.players[who].alive = false;
    Game::fire(g.disconnected, dem::PlayerDisconnected{.player = leaving});
  });
}
MatchScript& MatchScript::roundEnd(int winner, int reason) {
  return change([=](Game& g) { Game::fire(g.roundEnd, dem::RoundEnd{.reason = reason, .winner = winner}); });
}

MatchScript& MatchScript::parserError(const std::string& message) {
  return add([message](Game&) -> Status { return fail("failed to parse demo: " + message); });
}
MatchScript& MatchScript::raise(const std::string& what) {
  return add([what](Game&) -> Status { throw std::runtime_error(what); });
}

ParseFn MatchScript::parser() const {
  return [players = players_, steps = steps_, rate = tickRate_](
             const std::string&, const dem::Settings&, const dem::SetupFn& setup) -> Status {
    Game game;
    game.players = players;
    game.rate = rate;
    setup(game);
    for (const Step& step : steps) KESTRUM_TRY(step(game));
    return {};
  };
}

Result<Demo> MatchScript::analyze(const std::string& name) const {
  return analyzeWith({.ID = DemoID::unchecked("d"), .Name = name, .Path = "/demos/" + name}, parser());
}

namespace {

std::string describe(const Frag& f) {
  std::string s = std::to_string(f.Tick) + " " + f.Victim;
  if (!f.VictimSteamID.empty()) s += "#" + f.VictimSteamID;
  s += " " + (f.Weapon.empty() ? std::string("-") : f.Weapon);
  if (f.Knife) s += " knife";
  if (f.Headshot) s += " hs";
  return s;
}

}  // namespace

std::string describe(const Moment& m) {
  std::string s = m.ID + " " + m.Player;
  if (!m.SteamID.empty()) s += "#" + m.SteamID;
  if (m.ObserverSlot != 0) s += "@" + std::to_string(m.ObserverSlot);
  s += " " + m.Side;
  if (!m.Team.empty()) s += "[" + m.Team + "]";
  s += " r" + std::to_string(m.Round) + " " + std::to_string(m.RoundStart) + ".." +
       std::to_string(m.RoundEnd) + " t" + std::to_string(m.Tick) + " p" + std::to_string(m.PreviewTick);
  if (!m.Kills.empty()) {
    s += " kills(";
    for (size_t i = 0; i < m.Kills.size(); ++i) s += (i ? ", " : "") + describe(m.Kills[i]);
    s += ")";
  }
  if (m.TeamKill) s += " teamkill(" + describe(*m.TeamKill) + ")";
  if (m.Knife) s += " knife";
  if (m.Clutch) s += " clutch(" + std::to_string(m.Clutch->Opponents) + "@" + std::to_string(m.Clutch->Tick) + ")";
  if (m.OpponentBuy) {
    s += " buy(" + m.OpponentBuy->Kind + " " + std::to_string(m.OpponentBuy->Equipment) + " " +
         std::to_string(m.OpponentBuy->Players) + ")";
  }
  return s;
}

std::vector<std::string> describe(const std::vector<Moment>& moments) {
  std::vector<std::string> out;
  for (const Moment& m : moments) out.push_back(describe(m));
  return out;
}

}  // namespace kestrum::testing
