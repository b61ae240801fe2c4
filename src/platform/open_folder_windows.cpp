#include <windows.h>
#include <shellapi.h>

#include "platform/open_folder.h"
#include "platform/system_error_windows.h"
#include "platform/wide_text_windows.h"

namespace kestrum {

Status openFolderInFileManager(const std::string& folder) {
  const std::wstring path = wideFromUtf8(folder);
  // ShellExecuteW answers a value above 32 on success; SEE_MASK-free, so
  // the reason of a failure is the thread's last error.
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) {
    return fail(Error::wrap(Message::FolderNotOpened, Error::system("open", folder, lastWindowsError())));
  }
  return {};
}

}  // namespace kestrum
