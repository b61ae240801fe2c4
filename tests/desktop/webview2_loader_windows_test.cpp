// Where the WebView2 loader looks for the runtime, over a table of registry
// and environment states (this process's registry: Wine's prefix in CI).
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "desktop/webview2_windows.h"
#include "temp_folder.h"

namespace kestrum {
namespace {

using webview2::RuntimeCandidate;

constexpr wchar_t kStable[] = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t kBeta[] = L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}";
constexpr wchar_t kDev[] = L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}";
constexpr wchar_t kCanary[] = L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}";
constexpr wchar_t kProgram[] = L"cs2-kestrum.exe";

struct Value {
  HKEY root;
  std::wstring key;
  std::wstring name;
  std::wstring data;
  DWORD type = REG_SZ;
  REGSAM view = 0;
};

Value installed(HKEY root, const wchar_t* channel, const std::wstring& folder, DWORD type = REG_SZ) {
  return {root, std::wstring(L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\") + channel, L"EBWebView", folder,
          type, KEY_WOW64_32KEY};
}
Value policy(HKEY root, const wchar_t* name, const std::wstring& valueName, const std::wstring& data) {
  return {root, std::wstring(L"SOFTWARE\\Policies\\Microsoft\\Edge\\WebView2\\") + name, valueName, data};
}

void put(const Value& v) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(v.root, v.key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | v.view, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, v.name.c_str(), 0, v.type, reinterpret_cast<const BYTE*>(v.data.c_str()),
                 static_cast<DWORD>((v.data.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}
// Removes the value and its key, which the test made: the key alone would
// look like an installed runtime to the other window tests.
void remove(const Value& v) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(v.root, v.key.c_str(), 0, KEY_SET_VALUE | v.view, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, v.name.c_str());
  RegCloseKey(key);
  RegDeleteKeyExW(v.root, v.key.c_str(), v.view, 0);
}

bool runtimeInstalled() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}", 0,
                    KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

std::wstring dll(const std::wstring& folder) { return folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"; }

TEST(WebView2Loader, FindsTheRuntimeAsMicrosoftsLoaderDoes) {
  // The table writes the very keys a runtime uses: never beside a real one.
  if (runtimeInstalled()) GTEST_SKIP() << "a WebView2 runtime is installed here";
  const std::wstring stable = L"C:\\Runtime\\Stable", beta = L"C:\\Edge\\Beta", dev = L"C:\\Edge\\Dev",
                     canary = L"C:\\Users\\u\\Canary", fixed = L"D:\\Fixed", ruled = L"E:\\Ruled";
  struct Case {
    const char* name;
    std::vector<Value> values;
    std::vector<std::pair<const wchar_t*, std::wstring>> environment;
    std::vector<RuntimeCandidate> expected;
  };
  const Case cases[] = {
      {"nothing installed", {}, {}, {}},
      {"the runtime, machine-wide before per user",
       {installed(HKEY_CURRENT_USER, kStable, L"C:\\Mine"), installed(HKEY_LOCAL_MACHINE, kStable, stable)},
       {},
       {{dll(stable), 0}, {dll(L"C:\\Mine"), 0}}},
      {"an expandable folder",
       {installed(HKEY_CURRENT_USER, kStable, L"%KESTRUM_TEST_ROOT%\\Stable", REG_EXPAND_SZ)},
       {{L"KESTRUM_TEST_ROOT", L"C:\\Expanded"}},
       {{dll(L"C:\\Expanded\\Stable"), 0}}},
      {"no runtime: Beta, Dev, then Canary",
       {installed(HKEY_CURRENT_USER, kCanary, canary), installed(HKEY_LOCAL_MACHINE, kDev, dev),
        installed(HKEY_LOCAL_MACHINE, kBeta, beta)},
       {},
       {{dll(beta), 0}, {dll(dev), 0}, {dll(canary), 0}}},
      {"least stable first by the environment",
       {installed(HKEY_LOCAL_MACHINE, kStable, stable), installed(HKEY_CURRENT_USER, kCanary, canary)},
       {{L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"1"}},
       {{dll(canary), 0}, {dll(stable), 0}}},
      {"least stable first by policy for every program",
       {installed(HKEY_LOCAL_MACHINE, kStable, stable), installed(HKEY_CURRENT_USER, kCanary, canary),
        policy(HKEY_CURRENT_USER, L"ReleaseChannelPreference", L"*", L"1")},
       {},
       {{dll(canary), 0}, {dll(stable), 0}}},
      {"a runtime folder from the environment is the only place",
       {installed(HKEY_LOCAL_MACHINE, kStable, stable)},
       {{L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", fixed}},
       {{dll(fixed), 1}}},
      {"the policy for this program before the environment",
       {installed(HKEY_LOCAL_MACHINE, kStable, stable),
        policy(HKEY_CURRENT_USER, L"BrowserExecutableFolder", L"*", L"F:\\Everyone"),
        policy(HKEY_CURRENT_USER, L"BrowserExecutableFolder", kProgram, ruled)},
       {{L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", fixed}},
       {{dll(ruled), 1}}},
      {"another program's policy is not ours",
       {installed(HKEY_LOCAL_MACHINE, kStable, stable),
        policy(HKEY_CURRENT_USER, L"BrowserExecutableFolder", L"other.exe", ruled)},
       {},
       {{dll(stable), 0}}},
  };
  for (const Case& c : cases) {
    for (const Value& v : c.values) put(v);
    for (const auto& [name, value] : c.environment) SetEnvironmentVariableW(name, value.c_str());
    const std::vector<RuntimeCandidate> found = webview2::runtimeCandidates(kProgram);
    for (const Value& v : c.values) remove(v);
    for (const auto& [name, value] : c.environment) SetEnvironmentVariableW(name, nullptr);
    ASSERT_EQ(found.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].dll, c.expected[i].dll) << c.name << " " << i;
      EXPECT_EQ(found[i].runtimeType, c.expected[i].runtimeType) << c.name << " " << i;
    }
  }
}

TEST(WebView2Loader, UnloadsADllWithoutTheEntryPoint) {
  testing::TempFolder folder;
  const std::filesystem::path runtime = folder / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll";
  std::filesystem::create_directories(runtime.parent_path());
  std::filesystem::copy_file(KESTRUM_MODULE_WITHOUT_RUNTIME_EXPORT, runtime);
  SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", folder.path().c_str());
  const HRESULT result = webview2::createEnvironment(L"profile", nullptr);
  SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
  EXPECT_TRUE(FAILED(result));
  EXPECT_EQ(GetModuleHandleW(runtime.c_str()), nullptr);
}

}  // namespace
}  // namespace kestrum
