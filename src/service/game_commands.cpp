// Opening a demo and playing a moment in the running game: the answer
// {"ok": true}, or the error with the console text when the failure came
// after the game lock was taken.
#include "service/commands.h"

namespace kestrum {
namespace {

ApiResult answerOf(GameOutcome outcome) {
  ApiResult result;
  if (outcome.status) {
    result.answer.set("ok", true);
    return result;
  }
  if (outcome.command) result.answer.set("command", *outcome.command);
  result.error = std::move(outcome.status).error();
  return result;
}

}  // namespace

ApiResult openDemoInGame(App& app, const Source& demo) {
  return answerOf(app.game->openDemo(demo));
}

ApiResult playMomentInGame(App& app, const Source& demo, const Moment& moment, Language language) {
  return answerOf(app.game->playMoment(demo, moment, language));
}

}  // namespace kestrum
