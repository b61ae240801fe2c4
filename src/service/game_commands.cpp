// Stands in for the game commands until game control is part of the build.
#include "service/commands.h"

namespace kestrum {

apiResult openDemoInGame(App&, const Source&) {
  return commandFailed("opening demos in the game is not available in this build yet");
}

apiResult playMomentInGame(App&, const Source&, const Moment&) {
  return commandFailed("playing moments in the game is not available in this build yet");
}

}  // namespace kestrum
