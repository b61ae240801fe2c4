// The registry lookup of the CS2 folder against the system's registry. It
// writes Steam's entry for app 730 with reg.exe (as `wine reg add` would),
// so it runs only under Wine: on a real Windows it would change the
// machine's own entry.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "library/cs2_folder.h"
#include "temp_folder.h"

namespace kestrum {
namespace {

// The Russian texts, as users have always read them.
const std::string kSteamGaveNoInstall = "Steam не сообщил путь к установленной CS2.";

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::writeFile;

constexpr wchar_t kSteamEntry[] = L"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Steam App 730";

bool underWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

int reg(std::wstring arguments) {
  std::wstring commandLine = L"reg.exe " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &startup, &process)) {
    return -1;
  }
  WaitForSingleObject(process.hProcess, 30000);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

TEST(Cs2FolderOnWindows, ReadsSteamsUninstallEntryIn64BitView) {
  if (!underWine()) GTEST_SKIP() << "writes HKEY_LOCAL_MACHINE: Wine only";
  TempFolder install;
  writeFile(install / "game/bin/win64/cs2.exe", "");
  writeFile(install / "game/csgo/gameinfo.gi", "");
  const std::wstring entry = std::wstring(L"\"") + kSteamEntry + L"\"";

  reg(L"delete " + entry + L" /f /reg:64");
  EXPECT_EQ(cs2DemoFolder().error().message(), kSteamGaveNoInstall);

  // Only in the 32-bit view: not Steam's entry for a 64-bit program.
  ASSERT_EQ(reg(L"add " + entry + L" /v InstallLocation /t REG_SZ /d \"" + install.path().wstring() +
                L"\" /f /reg:32"),
            0);
  EXPECT_EQ(cs2DemoFolder().error().message(), kSteamGaveNoInstall);

  ASSERT_EQ(reg(L"add " + entry + L" /v InstallLocation /t REG_SZ /d \"" + install.path().wstring() +
                L"\" /f /reg:64"),
            0);
  auto folder = cs2DemoFolder();
  ASSERT_TRUE(folder) << folder.error().message();
  EXPECT_TRUE(fs::equivalent(fs::path(*folder), install / "game/csgo"));

  reg(L"delete " + entry + L" /f /reg:64");
  reg(L"delete " + entry + L" /f /reg:32");
}

}  // namespace
}  // namespace kestrum
