#include <windows.h>

#include <algorithm>
#include <cstring>

#include "base/path_rules.h"
#include "platform/command_line_windows.h"
#include "platform/system_error_windows.h"
#include "platform/wide_text_windows.h"
#include "update/update_files.h"
#include "update/update_process.h"

namespace kestrum {
namespace {

constexpr int kMoveTries = 9;
constexpr std::chrono::milliseconds kMovePause{250};

Error systemError(std::string_view op, const std::string& what) {
  return Error::system(op, what, lastWindowsError());
}

// Starts `program`; `inherit`, when set, is the one handle the child gets.
Result<PROCESS_INFORMATION> start(const std::string& program, const std::vector<std::string>& args,
                                  HANDLE inherit) {
  std::wstring line = windowsCommandLine(program, args);
  const std::wstring path = wideFromUtf8(program);
  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof info;
  std::vector<char> attributes;
  DWORD flags = 0;
  if (inherit != nullptr) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attributes.resize(size);
    info.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    if (!InitializeProcThreadAttributeList(info.lpAttributeList, 1, 0, &size)) {
      return fail(systemError("start", program));
    }
    if (!UpdateProcThreadAttribute(info.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                   &inherit, sizeof inherit, nullptr, nullptr)) {
      const Error error = systemError("start", program);
      DeleteProcThreadAttributeList(info.lpAttributeList);
      return fail(error);
    }
    info.StartupInfo.cb = sizeof info;
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(path.c_str(), line.data(), nullptr, nullptr,
                                      inherit != nullptr, flags, nullptr, nullptr,
                                      &info.StartupInfo, &process);
  const Error error = started ? Error() : systemError("start", program);
  if (inherit != nullptr) DeleteProcThreadAttributeList(info.lpAttributeList);
  if (!started) return fail(error);
  return process;
}

class NamedReadyEvent final : public ReadyEvent {
 public:
  explicit NamedReadyEvent(HANDLE event) : event_(event) {}
  ~NamedReadyEvent() override { CloseHandle(event_); }

  Status startAndWaitUntilReady(const std::string& program, const std::vector<std::string>& args,
                                std::chrono::milliseconds limit) override {
    KESTRUM_TRY_ASSIGN(const PROCESS_INFORMATION process, start(program, args, nullptr));
    CloseHandle(process.hThread);
    const HANDLE waitable = OpenProcess(SYNCHRONIZE, FALSE, process.dwProcessId);
    if (waitable != nullptr) {
      // The event first: when both are set, the signal counts.
      const HANDLE handles[2] = {event_, waitable};
      const DWORD result = WaitForMultipleObjects(2, handles, FALSE, static_cast<DWORD>(limit.count()));
      if (result == WAIT_OBJECT_0) {
        CloseHandle(waitable);
        CloseHandle(process.hProcess);
        return {};
      }
    }
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
    if (waitable != nullptr) CloseHandle(waitable);
    CloseHandle(process.hProcess);
    return fail(Message::UpdateWindowNotOpened);
  }

 private:
  HANDLE event_;
};

// A virus scanner opens a fresh executable for a moment, and a move or an
// open fails while it looks (a sharing violation, or access denied on the
// target); a few tries over about two seconds outlast a scan.
bool heldByAnother(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED;
}

std::error_code codeOf(DWORD error) { return {static_cast<int>(error), std::system_category()}; }

class HeldExecutable final : public StagedExecutable {
 public:
  HeldExecutable(std::string path, HANDLE file) : path_(std::move(path)), file_(file) {}
  ~HeldExecutable() override { CloseHandle(file_); }

  Result<size_t> read(std::span<char> buffer) override {
    DWORD got = 0;
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(buffer.size(), 1u << 20));
    if (!ReadFile(file_, buffer.data(), ask, &got, nullptr)) return fail(systemError("read", path_));
    return static_cast<size_t>(got);
  }

  Status moveOver(const std::string& target, bool& targetChanged) override {
    targetChanged = false;
    if (target.find('\0') != std::string::npos) {
      return fail(Error::system("move", path_, std::make_error_code(std::errc::invalid_argument)));
    }
    // FILE_RENAME_INFO ends in the new name; the handle moves the file it
    // holds, whatever its old name now names.
    const std::wstring to = wideFromUtf8(target);
    const size_t nameBytes = to.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(rename->FileName, to.c_str(), nameBytes + sizeof(wchar_t));
    for (int attempt = 1;; ++attempt) {
      if (SetFileInformationByHandle(file_, FileRenameInfo, rename, static_cast<DWORD>(buffer.size()))) {
        return {};
      }
      const DWORD error = GetLastError();
      if (!heldByAnother(error) || attempt == kMoveTries) {
        return fail(Error::system("move", path_, codeOf(error)));
      }
      Sleep(static_cast<DWORD>(kMovePause.count()));
    }
  }

 private:
  std::string path_;
  HANDLE file_;
};

class FolderClaim final : public StagingClaim {
 public:
  explicit FolderClaim(HANDLE folder) : folder_(folder) {}
  ~FolderClaim() override { CloseHandle(folder_); }

 private:
  HANDLE folder_;
};

}  // namespace

Result<std::unique_ptr<StagedExecutable>> StagedExecutable::open(const std::string& path) {
  if (path.find('\0') != std::string::npos) {
    return fail(Error::system("open", path, std::make_error_code(std::errc::invalid_argument)));
  }
  const std::wstring wide = wideFromUtf8(path);
  // Read sharing only: from here to the move no one may write, rename or
  // delete the file. DELETE access lets the handle rename it.
  for (int attempt = 1;; ++attempt) {
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      BY_HANDLE_FILE_INFORMATION info{};
      const bool plain = GetFileInformationByHandle(file, &info) &&
                         (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
                         GetFileType(file) == FILE_TYPE_DISK;
      if (plain) return std::unique_ptr<StagedExecutable>(new HeldExecutable(path, file));
      CloseHandle(file);
      return fail(Error::system("open", path, codeOf(ERROR_INVALID_FUNCTION)));
    }
    const DWORD error = GetLastError();
    if (!heldByAnother(error) || attempt == kMoveTries) return fail(Error::system("open", path, codeOf(error)));
    Sleep(static_cast<DWORD>(kMovePause.count()));
  }
}

Result<std::unique_ptr<StagingClaim>> StagingClaim::take(const std::string& folder) {
  if (folder.find('\0') != std::string::npos) {
    return fail(Error::system("open", folder, std::make_error_code(std::errc::invalid_argument)));
  }
  // The claim is a handle with DELETE access that does not share delete
  // access: a second claim (which asks for DELETE too) is refused with a
  // sharing violation while this one is open, and so is any removal or
  // rename of the folder itself.
  const HANDLE handle = CreateFileW(wideFromUtf8(folder).c_str(), FILE_LIST_DIRECTORY | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail(systemError("lock", folder));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(handle);
    return fail(Error::system("lock", folder, codeOf(ERROR_DIRECTORY)));
  }
  return std::unique_ptr<StagingClaim>(new FolderClaim(handle));
}

Status startWithParentHandle(const std::string& program, std::vector<std::string> args) {
  const HANDLE self = OpenProcess(SYNCHRONIZE, TRUE, GetCurrentProcessId());
  if (self == nullptr) return fail(systemError("open the own process", program));
  for (std::string& a : args) {
    if (a == kParentHandlePlaceholder) {
      a = std::to_string(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(self)));
    }
  }
  Result<PROCESS_INFORMATION> process = start(program, args, self);
  CloseHandle(self);
  if (!process) return fail(process.error());
  CloseHandle(process->hThread);
  CloseHandle(process->hProcess);
  return {};
}

bool waitForParentExit(uint64_t parent, std::chrono::milliseconds limit) {
  const HANDLE handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(parent));
  const bool ended = WaitForSingleObject(handle, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
  CloseHandle(handle);
  return ended;
}

Status startProcess(const std::string& program, const std::vector<std::string>& args) {
  KESTRUM_TRY_ASSIGN(const PROCESS_INFORMATION process, start(program, args, nullptr));
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return {};
}

Status replaceUpdateFile(const std::string& source, const std::string& target) {
  if (source.find('\0') != std::string::npos || target.find('\0') != std::string::npos) {
    return fail(Error::system("move", source, std::make_error_code(std::errc::invalid_argument)));
  }
  const std::wstring from = wideFromUtf8(source), to = wideFromUtf8(target);
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
    const DWORD error = GetLastError();
    if (!heldByAnother(error) || attempt == kMoveTries) return fail(Error::system("move", source, codeOf(error)));
    Sleep(static_cast<DWORD>(kMovePause.count()));
  }
}

Result<std::unique_ptr<ReadyEvent>> ReadyEvent::create(const std::string& name, const std::string&) {
  // Manual reset, not signalled: a signal given before the wait stays seen.
  const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, wideFromUtf8(name).c_str());
  if (event == nullptr) return fail(systemError("create the event", name));
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(event);
    return fail(Error::system("create the event", name,
                              std::error_code(ERROR_ALREADY_EXISTS, std::system_category())));
  }
  return std::unique_ptr<ReadyEvent>(new NamedReadyEvent(event));
}

void signalReadyEvent(const std::string& name) {
  const HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, wideFromUtf8(name).c_str());
  if (event == nullptr) return;
  SetEvent(event);
  CloseHandle(event);
}

}  // namespace kestrum
