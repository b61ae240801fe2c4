#include <windows.h>

#include "desktop/error_box.h"
#include "platform/wide_text_windows.h"
#include "text/text.h"

namespace kestrum {

void showError(const std::string& message) {
  // No owner window: the box is the only thing this process shows.
  MessageBoxW(nullptr, wideFromUtf8(message).c_str(), L"CS2 Kestrum", MB_OK | MB_ICONERROR);
}

bool offerBrowserInstead(const std::string& message, Language language) {
  const std::string text = message + "\n\n" + Text(Message::OfferBrowser).in(language);
  return MessageBoxW(nullptr, wideFromUtf8(text).c_str(), L"CS2 Kestrum", MB_YESNO | MB_ICONERROR) == IDYES;
}

}  // namespace kestrum
