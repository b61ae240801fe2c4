#include <cstdlib>

#include "platform/wide_text_windows.h"
#include "service/data_folder.h"

namespace kestrum {

// The roaming application-data folder as the user's environment names it.
Result<std::string> userConfigFolder() {
  const wchar_t* appData = _wgetenv(L"APPDATA");
  if (appData == nullptr || *appData == L'\0') return fail("%AppData% is not defined");
  return utf8FromWide(appData);
}

}  // namespace kestrum
