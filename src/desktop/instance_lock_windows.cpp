#include <windows.h>

#include <filesystem>

#include "desktop/instance_lock.h"
#include "desktop/window_messages.h"
#include "platform/system_error_windows.h"
#include "platform/wide_text_windows.h"

namespace kestrum {
namespace {

constexpr wchar_t kMutexName[] = L"Local\\CS2Kestrum";

}  // namespace

InstanceLock::~InstanceLock() {
  if (file_ != -1) CloseHandle(reinterpret_cast<HANDLE>(file_));
  if (mutex_ != 0) CloseHandle(reinterpret_cast<HANDLE>(mutex_));
}

Result<std::unique_ptr<InstanceLock>> InstanceLock::forWindow() {
  std::unique_ptr<InstanceLock> lock(new InstanceLock);
  // Created not owned: only whether it existed already counts, and it lasts
  // while any process holds a handle to it.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, kMutexName);
  const DWORD created = GetLastError();
  if (mutex == nullptr) {
    return fail(Error::system("CreateMutexW", "Local\\CS2Kestrum", windowsErrorCode(created)));
  }
  lock->mutex_ = reinterpret_cast<intptr_t>(mutex);
  if (created == ERROR_ALREADY_EXISTS) return fail(Message::AlreadyOpen);
  return lock;
}

Result<std::unique_ptr<InstanceLock>> InstanceLock::forDataFolder(const std::string& dataFolder) {
  std::unique_ptr<InstanceLock> lock(new InstanceLock);
  const std::filesystem::path path = std::filesystem::path(wideFromUtf8(dataFolder)) / kFileName;
  // Others may read and write it (a scanner, a backup), never delete it: a
  // name pending deletion cannot be opened, and a second copy would then
  // see "access denied" instead of the running one.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return fail(Error::system("open", utf8FromWide(path.wstring()), lastWindowsError()));
  }
  lock->file_ = reinterpret_cast<intptr_t>(file);
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file, &information) ||
      (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    return fail(Error::system("open", utf8FromWide(path.wstring()),
                              std::make_error_code(std::errc::permission_denied)));
  }
  // One byte, held until the handle is closed or the process ends; a lock
  // taken through another handle, in this process or another, fails.
  OVERLAPPED at{};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION) return fail(Message::AlreadyOpen);
    return fail(Error::system("lock", utf8FromWide(path.wstring()), windowsErrorCode(error)));
  }
  return lock;
}

}  // namespace kestrum
