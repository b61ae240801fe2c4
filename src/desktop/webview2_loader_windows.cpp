// Our own loader of the WebView2 runtime, doing what Microsoft's loader DLL
// documents for an Evergreen runtime, so that no such DLL has to ship with
// the program:
//   - a runtime folder given by policy (the administrator's, machine-wide
//     then per user) or by WEBVIEW2_BROWSER_EXECUTABLE_FOLDER is the only
//     place looked at;
//   - otherwise the installed channels, most stable first (the runtime,
//     Beta, Dev, Canary), or least stable first when the release channel
//     preference (policy, then WEBVIEW2_RELEASE_CHANNEL_PREFERENCE) is "1";
//     each channel machine-wide first, then per user. The updater records a
//     channel's folder as value "EBWebView" of its client state key in the
//     32-bit registry view.
// A runtime folder holds EBWebView\x64\EmbeddedBrowserWebView.dll, whose
// export creates the environment.
#include <string>
#include <vector>

#include "desktop/webview2_windows.h"

namespace kestrum::webview2 {
namespace {

constexpr wchar_t kClientStateKey[] = L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\";
// The runtime's own channel first, then Beta, Dev and Canary.
constexpr const wchar_t* kChannels[] = {
    L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
    L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
    L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",
    L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}",
};
constexpr wchar_t kPolicyKey[] = L"SOFTWARE\\Policies\\Microsoft\\Edge\\WebView2\\";
constexpr wchar_t kRuntimeDll[] = L"EBWebView\\x64\\EmbeddedBrowserWebView.dll";
constexpr int kInstalledRuntime = 0;
constexpr int kFolderRuntime = 1;

using CreateInternal = HRESULT(STDMETHODCALLTYPE*)(bool checkRunningInstance, int runtimeType,
                                                    PCWSTR userDataFolder, IUnknown* options,
                                                    EnvironmentCompletedHandler* handler);

std::wstring expanded(const std::wstring& text) {
  const DWORD size = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
  if (size == 0) return text;
  std::wstring out(size, L'\0');
  if (ExpandEnvironmentStringsW(text.c_str(), out.data(), size) == 0) return text;
  out.resize(wcsnlen(out.c_str(), out.size()));
  return out;
}

// A text value (REG_SZ, or REG_EXPAND_SZ expanded; a REG_DWORD as its
// decimal digits), empty when absent or of another type.
std::wstring readValue(HKEY root, const std::wstring& key, const wchar_t* name, REGSAM view) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) return {};
  DWORD type = 0, bytes = 0;
  std::wstring text;
  if (RegQueryValueExW(opened, name, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS) {
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && bytes > 0) {
      text.resize(bytes / sizeof(wchar_t) + 1);
      bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
      if (RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes) ==
          ERROR_SUCCESS) {
        text.resize(wcsnlen(text.c_str(), text.size()));
        if (type == REG_EXPAND_SZ) text = expanded(text);
      } else {
        text.clear();
      }
    } else if (type == REG_DWORD && bytes == sizeof(DWORD)) {
      DWORD number = 0;
      if (RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(&number), &bytes) ==
          ERROR_SUCCESS) {
        text = std::to_wstring(number);
      }
    }
  }
  RegCloseKey(opened);
  return text;
}

std::wstring environment(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

// A loader policy's value for this program: its value named after the
// executable, else the one named "*"; machine-wide before per user.
std::wstring policy(const wchar_t* name, const std::wstring& executableName) {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    for (const std::wstring& valueName : {executableName, std::wstring(L"*")}) {
      if (valueName.empty()) continue;
      std::wstring value = readValue(root, std::wstring(kPolicyKey) + name, valueName.c_str(), 0);
      if (!value.empty()) return value;
    }
  }
  return {};
}

std::wstring withSlash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return folder;
}

// A relative runtime folder is taken from the program's own folder.
std::wstring againstProgramFolder(const std::wstring& folder) {
  if (folder.size() >= 2 && (folder[1] == L':' || (folder[0] == L'\\' && folder[1] == L'\\'))) return folder;
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n == 0) return folder;
    if (n < self.size()) {
      self.resize(n);
      break;
    }
    self.resize(self.size() * 2);
  }
  return self.substr(0, self.find_last_of(L"\\/") + 1) + folder;
}

std::wstring executableFileName() {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n == 0) return {};
    if (n < self.size()) {
      self.resize(n);
      break;
    }
    self.resize(self.size() * 2);
  }
  return self.substr(self.find_last_of(L"\\/") + 1);
}

}  // namespace

std::vector<RuntimeCandidate> runtimeCandidates(const std::wstring& executableName) {
  std::wstring fixed = policy(L"BrowserExecutableFolder", executableName);
  if (fixed.empty()) fixed = environment(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
  if (!fixed.empty()) return {{withSlash(againstProgramFolder(expanded(fixed))) + kRuntimeDll, kFolderRuntime}};

  std::wstring preference = policy(L"ReleaseChannelPreference", executableName);
  if (preference.empty()) preference = environment(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE");
  std::vector<const wchar_t*> channels(std::begin(kChannels), std::end(kChannels));
  if (preference == L"1") channels.assign(std::rbegin(kChannels), std::rend(kChannels));

  std::vector<RuntimeCandidate> found;
  for (const wchar_t* channel : channels) {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      const std::wstring folder =
          readValue(root, std::wstring(kClientStateKey) + channel, L"EBWebView", KEY_WOW64_32KEY);
      if (!folder.empty()) found.push_back({withSlash(folder) + kRuntimeDll, kInstalledRuntime});
    }
  }
  return found;
}

HRESULT createEnvironment(const wchar_t* userDataFolder, EnvironmentCompletedHandler* handler) {
  HRESULT result = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  for (const RuntimeCandidate& candidate : runtimeCandidates(executableFileName())) {
    HMODULE module = LoadLibraryExW(candidate.dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) continue;
    auto create = reinterpret_cast<CreateInternal>(
        reinterpret_cast<void*>(GetProcAddress(module, "CreateWebViewEnvironmentWithOptionsInternal")));
    if (create == nullptr) {
      FreeLibrary(module);
      result = HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
      continue;
    }
    // The module stays loaded for the life of the process once asked: the
    // environment lives in it.
    return create(true, candidate.runtimeType, userDataFolder, nullptr, handler);
  }
  return result;
}

}  // namespace kestrum::webview2
