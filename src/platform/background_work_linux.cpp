#include <sys/resource.h>
#include <unistd.h>

#include "platform/background_work.h"

namespace kestrum {

void lowerThisThreadPriority() {
  // On Linux a nice value belongs to the thread (its task id), not the
  // whole process.
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
}

}  // namespace kestrum
