// The update's Windows-only behaviour: the new version's ready signal does
// not depend on finding its own executable, a file that a scanner holds for
// a moment does not make the replacement fail, and the session uses the
// system's automatic proxy where Windows has it.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "base/path_rules.h"
#include "platform/wide_text_windows.h"
#include "temp_folder.h"
#include "update/https_session_windows.h"
#include "update/update_install.h"
#include "update/update_process.h"

namespace kestrum {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(UpdateOnWindows, TheReadyEventIsSetEvenWhenTheOwnPathIsUnknown) {
  const Result<std::string> name = readyEventName("C:\\app\\.kestrum-update-5");
  ASSERT_TRUE(name);
  const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, wideFromUtf8(*name).c_str());
  ASSERT_NE(event, nullptr);
  finishInstalledUpdateAs(fail("no path"), "C:\\app\\.kestrum-update-5", *name);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  CloseHandle(event);
}

// Opens `path` the way a scanner does: reading, sharing neither writes nor
// deletion, so the file cannot be moved while it is open.
HANDLE holdOpen(const fs::path& path) {
  return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

TEST(UpdateOnWindows, TheReplacementWaitsOutAScannerThatHoldsTheNewFile) {
  struct Case {
    const char* name;
    std::chrono::milliseconds heldFor;  // 0: held through every try
    bool moved;
  };
  const Case cases[] = {
      {"held for a moment", 700ms, true},
      {"held throughout", 0ms, false},
  };
  for (const Case& c : cases) {
    testing::TempFolder temp;
    const fs::path source = temp / "downloaded.exe", target = temp / "app.exe";
    testing::writeFile(source, "new");
    testing::writeFile(target, "old");
    const HANDLE held = holdOpen(source);
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << c.name;
    std::thread release;
    if (c.heldFor.count() > 0) {
      release = std::thread([&] {
        std::this_thread::sleep_for(c.heldFor);
        CloseHandle(held);
      });
    }
    const auto begin = std::chrono::steady_clock::now();
    const Status moved = replaceUpdateFile(fromFsPath(source), fromFsPath(target));
    const auto took = std::chrono::steady_clock::now() - begin;
    if (release.joinable()) {
      release.join();
    } else {
      CloseHandle(held);
    }
    EXPECT_EQ(bool(moved), c.moved) << c.name;
    EXPECT_EQ(testing::readFile(target), c.moved ? "new" : "old") << c.name;
    if (!c.moved) {
      EXPECT_GE(took, 1500ms) << c.name;
      EXPECT_LT(took, 5s) << c.name;
    }
  }
}

// What a stand-in WinHttpOpen was asked for, and whether it knows the
// automatic proxy (Windows 8.1 and later do).
std::vector<DWORD> askedAccess;
bool knowsAutomatic = true;

HINTERNET WINAPI standInOpen(LPCWSTR, DWORD accessType, LPCWSTR, LPCWSTR, DWORD) {
  askedAccess.push_back(accessType);
  if (accessType == WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY && !knowsAutomatic) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return reinterpret_cast<HINTERNET>(static_cast<uintptr_t>(accessType + 1));
}

TEST(UpdateOnWindows, TheSessionFindsTheProxyAsTheSystemDoesWhereItCan) {
  struct Case {
    const char* name;
    bool knowsAutomatic;
    std::vector<DWORD> asked;
  };
  const Case cases[] = {
      {"Windows 8.1 and later", true, {WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY}},
      {"older Windows", false, {WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY}},
  };
  for (const Case& c : cases) {
    askedAccess.clear();
    knowsAutomatic = c.knowsAutomatic;
    EXPECT_NE(openUpdateSession(standInOpen), nullptr) << c.name;
    EXPECT_EQ(askedAccess, c.asked) << c.name;
  }
  const HINTERNET real = openUpdateSession();
  ASSERT_NE(real, nullptr);
  WinHttpCloseHandle(real);
}

}  // namespace
}  // namespace kestrum
