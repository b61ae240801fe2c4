#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/background_work.h"

namespace kestrum {

void lowerThisThreadPriority() {
  // On Linux a nice value belongs to the thread (its task id), not the
  // whole process. Relative, so that a program started with nice still
  // puts its analyses below its requests.
  const auto self = static_cast<id_t>(gettid());
  errno = 0;
  const int now = getpriority(PRIO_PROCESS, self);
  if (errno != 0) return;
  (void)setpriority(PRIO_PROCESS, self, std::min(now + 10, 19));
}

}  // namespace kestrum
