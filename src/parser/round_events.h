// The events of one demo command, handed to the caller's handlers when the
// command ends, with round start, round end and the end of freeze time taken
// from the game rules where the demo tells them there.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "parser/entities.h"
#include "parser/game_events.h"
#include "parser/parser.h"
#include "parser/player_registry.h"
#include "parser/send_tables.h"

namespace dem {

// The caller's handlers, as registered during the set-up step.
struct EventHandlers {
  std::function<void(const FileHeader&)> fileHeader;
  std::function<void(const FrameDone&)> frameDone;
  std::function<void(const RoundStart&)> roundStart;
  std::function<void(const FreezeTimeEnd&)> freezeTimeEnd;
  std::function<void(const Kill&)> kill;
  std::function<void(const PlayerDisconnected&)> playerDisconnected;
  std::function<void(const RoundEnd&)> roundEnd;
};

class RoundEvents {
 public:
  // Everything given must outlive this object; only `handlers` is called.
  RoundEvents(const Entities& entities, const SendTables& tables, const PlayerRegistry& players,
              const EventHandlers& handlers)
      : entities_(entities), tables_(tables), players_(players), handlers_(handlers) {}

  // A game event of the current command. Its players are taken now, from
  // the state before the command's entity update.
  void gameEvent(const DecodedEvent& ev);
  // The game-rules entity at `rules.index` was created or changed.
  void gameRulesChanged(const Entity& rules, const PropValues& before, bool created);
  // Delivers the command's events; with `frame` also frame done.
  void finishCommand(int64_t tick, bool frame);

  const Entity* gameRules() const;

 private:
  struct Pending {
    enum class Kind : uint8_t { Kill, Disconnect, RoundStart, RoundEnd, FreezeEnd } kind;
    Kill kill;
    PlayerDisconnected disconnect;
    RoundEnd roundEnd;
  };
  // Where an end of freeze time was told: the game's event or the game
  // rules' freeze flag.
  enum class FreezeSource : uint8_t { Event, GameRules };

  void freezeEnd(FreezeSource source, int64_t tick);

  const Entities& entities_;
  const SendTables& tables_;
  const PlayerRegistry& players_;
  const EventHandlers& handlers_;

  int32_t gameRulesIndex_ = -1;
  std::vector<Pending> pending_;  // game events of the current command
  bool roundStarted_ = false;     // told by the game rules in the current command
  bool roundEnded_ = false;
  bool freezeEnded_ = false;
  // The last end of freeze time delivered, so that its second telling (the
  // event and the freeze flag in the same tick) is not delivered again.
  struct {
    int64_t tick = -1;
    FreezeSource source = FreezeSource::Event;
    bool toldTwice = false;
  } lastFreezeEnd_;
};

}  // namespace dem
