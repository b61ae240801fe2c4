// The window's messages for the user, shared by both platforms.
#pragma once

#include <string_view>

namespace kestrum {

inline constexpr std::string_view kAlreadyOpen = "CS2 Kestrum уже открыт.";
inline constexpr std::string_view kNoWebView =
    "Не удалось открыть окно. Установи Microsoft Edge WebView2 Runtime и запусти программу снова.";
// Asked below kNoWebView: Yes serves the page as the browser mode does and
// opens it in the default browser.
inline constexpr std::string_view kOfferBrowser = "Открыть CS2 Kestrum в браузере по умолчанию?";
// Linux: no display to open the window on, or the web view failed.
inline constexpr std::string_view kNoDisplay =
    "Не удалось открыть окно: нет графического сеанса. Запусти программу с ключом -serve.";

inline constexpr char kWindowTitle[] = "CS2 Kestrum";
inline constexpr int kInitialWidth = 1440;
inline constexpr int kInitialHeight = 900;
inline constexpr int kMinimumWidth = 720;
inline constexpr int kMinimumHeight = 520;

}  // namespace kestrum
