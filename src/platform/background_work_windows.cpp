#include <windows.h>

#include "platform/background_work.h"

namespace kestrum {

void lowerThisThreadPriority() { (void)SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

}  // namespace kestrum
