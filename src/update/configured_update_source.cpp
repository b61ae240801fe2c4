// configuredUpdateSource alone in its unit: a test build of the program
// links its own in place of this one.
#include "update/update_settings.h"
#include "update/update_source.h"

namespace kestrum {

std::optional<updateSource> configuredUpdateSource() {
  return makeUpdateSource(updateBaseURL, updatePublicKey);
}

}  // namespace kestrum
