// appVersion alone in its unit: see version.h.
#include "base/version.h"

namespace kestrum {

const char appVersion[] = KESTRUM_APP_VERSION;

}  // namespace kestrum
