// Steam registers every installed game as an uninstall entry; its
// "InstallLocation" is the one place Steam tells where CS2 lives.
#include <windows.h>

#include <string>

#include "base/path_rules.h"
#include "library/cs2_folder.h"

namespace kestrum {
namespace {

constexpr wchar_t kUninstallKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Steam App 730";
constexpr wchar_t kInstallLocation[] = L"InstallLocation";
constexpr std::string_view kExecutable = "bin/win64/cs2.exe";

// A key of HKEY_LOCAL_MACHINE opened for reading values in the 64-bit view;
// closed on every path out.
class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey() {
    if (key_ != nullptr) ::RegCloseKey(key_);
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  bool open(const wchar_t* subKey) {
    return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY,
                           &key_) == ERROR_SUCCESS;
  }

  // A REG_SZ or REG_EXPAND_SZ value as stored (not expanded), as UTF-8.
  std::optional<std::string> stringValue(const wchar_t* name) const {
    DWORD type = 0;
    DWORD bytes = 0;
    if (::RegQueryValueExW(key_, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (::RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                           &bytes) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    // The stored text may or may not end in a terminator.
    value.resize(bytes / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    return fromFsPath(std::filesystem::path(value));
  }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

Result<std::string> cs2DemoFolder() {
  RegistryKey key;
  if (!key.open(kUninstallKey)) return fail(Message::SteamGaveNoInstall);
  const auto location = key.stringValue(kInstallLocation);
  if (!location) return fail(Message::SteamGaveNoInstall);
  return demoFolderOfInstall(*location, kExecutable);
}

}  // namespace kestrum
