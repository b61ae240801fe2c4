// The system's language on Windows is the user's UI language, fixed for a
// process when it starts. Wine derives it from the locale variables of the
// Linux environment, LC_ALL first and read even when the C library has no
// such locale, so one child started with each value shows both answers.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/wide_text_windows.h"

namespace kestrum {
namespace {

constexpr DWORD kRussianExit = 11;
constexpr DWORD kEnglishExit = 12;

// The probe's exit code when started with LC_ALL set to `locale`, or 0 when
// it could not be run.
DWORD probeWith(const wchar_t* locale) {
  SetEnvironmentVariableW(L"LC_ALL", locale);
  std::wstring line = L"\"" + wideFromUtf8(KESTRUM_LANGUAGE_PROBE) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                      nullptr, &startup, &process);
  SetEnvironmentVariableW(L"LC_ALL", nullptr);
  if (!started) return 0;
  DWORD code = 0;
  if (WaitForSingleObject(process.hProcess, 30'000) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process.hProcess, &code)) {
    TerminateProcess(process.hProcess, 1);
    code = 0;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

TEST(SystemLanguage, FollowsTheUserInterfaceLanguageOfTheProcess) {
  struct Case {
    const wchar_t* locale;
    DWORD expected;
  };
  const Case cases[] = {
      {L"ru_RU.UTF-8", kRussianExit},
      {L"en_US.UTF-8", kEnglishExit},
      {L"de_DE.UTF-8", kEnglishExit},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(probeWith(c.locale), c.expected) << utf8FromWide(c.locale);
  }
}

}  // namespace
}  // namespace kestrum
