// The program's version, fixed at build time. The update check compares
// release manifests with this same constant.
#pragma once

namespace kestrum {

inline constexpr const char* appVersion = "1.0.0";

}  // namespace kestrum
