// Stands in for the service until the server, the session store and the
// window are part of the build.
#include "service/service.h"

namespace kestrum {

Status runService(bool, const std::string&, const std::string&, const std::string&) {
  return fail("the service is not available in this build yet");
}

}  // namespace kestrum
