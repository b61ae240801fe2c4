// Our own loader of the WebView2 runtime. The runtime's updater records
// where each installed version lives (value "EBWebView" of the stable
// channel's client state key, 32-bit registry view, machine-wide or per
// user); the folder holds EmbeddedBrowserWebView.dll, whose export creates
// the environment. This does what Microsoft's loader DLL does for an
// installed runtime, so that no such DLL has to ship with the program.
#include <string>

#include "desktop/webview2_windows.h"

namespace kestrum::webview2 {
namespace {

constexpr wchar_t kClientStateKey[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr int kInstalledRuntime = 0;

using CreateInternal = HRESULT(STDMETHODCALLTYPE*)(bool checkRunningInstance, int runtimeType,
                                                    PCWSTR userDataFolder, IUnknown* options,
                                                    EnvironmentCompletedHandler* handler);

std::wstring runtimeFolder(HKEY root) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, kClientStateKey, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) {
    return {};
  }
  DWORD type = 0, bytes = 0;
  std::wstring folder;
  if (RegQueryValueExW(key, L"EBWebView", nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
      type == REG_SZ && bytes > 0) {
    folder.resize(bytes / sizeof(wchar_t) + 1);
    bytes = static_cast<DWORD>(folder.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, L"EBWebView", nullptr, &type, reinterpret_cast<BYTE*>(folder.data()),
                         &bytes) != ERROR_SUCCESS) {
      folder.clear();
    }
    folder.resize(wcsnlen(folder.c_str(), folder.size()));
  }
  RegCloseKey(key);
  return folder;
}

}  // namespace

HRESULT createEnvironment(const wchar_t* userDataFolder, EnvironmentCompletedHandler* handler) {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    std::wstring folder = runtimeFolder(root);
    if (folder.empty()) continue;
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    const std::wstring dll = folder + L"EBWebView\\x64\\EmbeddedBrowserWebView.dll";
    // Stays loaded for the life of the process: the environment lives in it.
    HMODULE module = LoadLibraryExW(dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) continue;
    auto create = reinterpret_cast<CreateInternal>(
        reinterpret_cast<void*>(GetProcAddress(module, "CreateWebViewEnvironmentWithOptionsInternal")));
    if (create == nullptr) continue;
    return create(true, kInstalledRuntime, userDataFolder, nullptr, handler);
  }
  return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

}  // namespace kestrum::webview2
