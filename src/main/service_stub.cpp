// Stands in for the service until the server, the session store and the
// window are part of the build.
#include "main/service.h"

namespace kestrum {

Status runService(const ServiceOptions&) {
  return fail("the service is not available in this build yet");
}

}  // namespace kestrum
