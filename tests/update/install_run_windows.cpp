#include <windows.h>

#include "platform/command_line_windows.h"
#include "platform/wide_text_windows.h"
#include "update_stand_in.h"

namespace kestrum::testing {
namespace {

// Starts `program`; `inherit`, when set, is the one handle the child gets.
HANDLE start(const std::string& program, const std::vector<std::string>& args, HANDLE inherit) {
  std::wstring line = windowsCommandLine(program, args);
  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof info;
  std::vector<char> attributes;
  if (inherit != nullptr) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attributes.resize(size);
    info.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    InitializeProcThreadAttributeList(info.lpAttributeList, 1, 0, &size);
    UpdateProcThreadAttribute(info.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &inherit,
                              sizeof inherit, nullptr, nullptr);
  }
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessW(wideFromUtf8(program).c_str(), line.data(), nullptr, nullptr, inherit != nullptr,
                     inherit != nullptr ? EXTENDED_STARTUPINFO_PRESENT : 0, nullptr, nullptr,
                     &info.StartupInfo, &process);
  if (inherit != nullptr) DeleteProcThreadAttributeList(info.lpAttributeList);
  if (!started) return nullptr;
  CloseHandle(process.hThread);
  return process.hProcess;
}

}  // namespace

HelperRun runHelperProcess(const std::string& helper, std::vector<std::string> args,
                           const std::string& standIn,
                           std::optional<std::chrono::milliseconds> oldProgramLifetime) {
  HANDLE old = nullptr;
  HANDLE inherited = nullptr;
  std::string parent = "0";
  if (oldProgramLifetime) {
    old = start(standIn, {"-sleep", std::to_string(oldProgramLifetime->count())}, nullptr);
    DuplicateHandle(GetCurrentProcess(), old, GetCurrentProcess(), &inherited, SYNCHRONIZE, TRUE, 0);
    parent = std::to_string(reinterpret_cast<uintptr_t>(inherited));
  }
  for (std::string& a : args) {
    if (a == "{parent}") a = parent;
  }
  const auto begin = std::chrono::steady_clock::now();
  HelperRun run;
  if (HANDLE process = start(helper, args, inherited)) {
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    run.exitCode = static_cast<int>(code);
    CloseHandle(process);
  }
  run.took = std::chrono::steady_clock::now() - begin;
  if (inherited != nullptr) CloseHandle(inherited);
  if (old != nullptr) {
    TerminateProcess(old, 1);
    WaitForSingleObject(old, INFINITE);
    CloseHandle(old);
  }
  return run;
}

void setTestEnvironment(const std::string& name, const std::string& value) {
  SetEnvironmentVariableW(wideFromUtf8(name).c_str(), wideFromUtf8(value).c_str());
}

std::string describeInheritedHandle(std::uint64_t handle) {
  const HANDLE h = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle));
  DWORD flags = 0;
  if (!GetHandleInformation(h, &flags)) return "nothing";
  return WaitForSingleObject(h, 0) == WAIT_TIMEOUT ? "process" : "something else";
}

}  // namespace kestrum::testing
