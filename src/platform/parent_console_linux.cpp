#include "platform/parent_console.h"

namespace kestrum {

void useParentConsole() {}

}  // namespace kestrum
