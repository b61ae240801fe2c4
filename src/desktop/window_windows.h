// What the Windows window offers beyond window.h, for the tests.
#pragma once

#include <chrono>

namespace kestrum {

// How long launchWindow waits for the WebView2 runtime to give it a web view
// before it fails with the missing-runtime message (30 seconds unless set).
// Call before launchWindow.
void setWebViewDeadline(std::chrono::milliseconds limit);

}  // namespace kestrum
