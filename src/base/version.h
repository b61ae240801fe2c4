// The program's version, "X.Y.Z". It is the project version of the top-level
// CMakeLists.txt unless a release build names its own (KESTRUM_VERSION); the
// update check compares release manifests with it.
//
// Defined alone in app_version.cpp, so that a test program can link its own
// definition and play another version of the program.
#pragma once

namespace kestrum {

extern const char appVersion[];

}  // namespace kestrum
