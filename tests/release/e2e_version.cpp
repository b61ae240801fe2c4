// The version of one copy of the end-to-end test program, in place of the
// build's own (base/app_version.cpp).
#include "base/version.h"

namespace kestrum {

const char appVersion[] = KESTRUM_E2E_VERSION;

}  // namespace kestrum
