// The window's messages for the user, shared by both platforms.
#pragma once

#include <string_view>

namespace kestrum {

// Its texts are in the message catalogs: Message::AlreadyOpen, the
// WebView2 runtime missing (Message::NoWebView) with the offer of the
// browser below it (Message::OfferBrowser: Yes serves the page as the
// browser mode does and opens it in the default browser), and on Linux no
// display or no web view (Message::NoDisplay).

inline constexpr char kWindowTitle[] = "CS2 Kestrum";
inline constexpr int kInitialWidth = 1440;
inline constexpr int kInitialHeight = 900;
inline constexpr int kMinimumWidth = 720;
inline constexpr int kMinimumHeight = 520;

}  // namespace kestrum
