// Stands in for the demo cleanup until it is part of the build.
#include "service/commands.h"

namespace kestrum {

apiResult demoCleanupCommand(App&, bool, const std::string&) {
  return commandFailed("the demo cleanup is not available in this build yet");
}

}  // namespace kestrum
