#include <windows.h>

#include <algorithm>
#include <limits>

#include "platform/system_error_windows.h"
#include "platform/wide_text_windows.h"
#include "update/update_files.h"

namespace kestrum::updatefiles {
namespace {

Error systemError(std::string_view op, const std::string& path) {
  return Error::system(op, path, lastWindowsError());
}

HANDLE toHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Windows has no mode bits: files beside the program inherit its folder's
// access, which is the user's own for a per-user installation.
Result<intptr_t> createFile(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                            std::string_view op) {
  if (path.find('\0') != std::string::npos) {
    return fail(Error::system(op, path, std::make_error_code(std::errc::invalid_argument)));
  }
  const HANDLE h = CreateFileW(wideFromUtf8(path).c_str(), access, share, nullptr, disposition,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(systemError(op, path));
  return reinterpret_cast<intptr_t>(h);
}

}  // namespace

Result<intptr_t> createNew(const std::string& path, bool) {
  return createFile(path, GENERIC_WRITE, 0, CREATE_NEW, "create");
}

Result<intptr_t> createOrTruncate(const std::string& path) {
  return createFile(path, GENERIC_WRITE, 0, CREATE_ALWAYS, "create");
}

Result<intptr_t> openForReading(const std::string& path) {
  return createFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, "open");
}

Status writeAll(intptr_t handle, std::string_view data, const std::string& path) {
  while (!data.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(toHandle(handle), data.data(), chunk, &written, nullptr)) {
      return fail(systemError("write", path));
    }
    data.remove_prefix(written);
  }
  return {};
}

Result<size_t> readSome(intptr_t handle, std::span<char> buffer, const std::string& path) {
  const DWORD want = static_cast<DWORD>(std::min<size_t>(buffer.size(), 1u << 30));
  DWORD got = 0;
  if (!ReadFile(toHandle(handle), buffer.data(), want, &got, nullptr)) {
    return fail(systemError("read", path));
  }
  return static_cast<size_t>(got);
}

Status flush(intptr_t handle, const std::string& path) {
  if (!FlushFileBuffers(toHandle(handle))) return fail(systemError("flush", path));
  return {};
}

Status close(intptr_t handle, const std::string& path) {
  if (!CloseHandle(toHandle(handle))) return fail(systemError("close", path));
  return {};
}

Status makeFolder(const std::string& path) {
  if (!CreateDirectoryW(wideFromUtf8(path).c_str(), nullptr)) {
    return fail(systemError("create folder", path));
  }
  return {};
}

Status removeFile(const std::string& path) {
  if (!DeleteFileW(wideFromUtf8(path).c_str())) return fail(systemError("remove", path));
  return {};
}

Status removeEmptyFolder(const std::string& path) {
  if (!RemoveDirectoryW(wideFromUtf8(path).c_str())) {
    return fail(systemError("remove folder", path));
  }
  return {};
}

Result<std::string> executablePath() {
  // The buffer grows until the whole path fits: a truncated result is never
  // read (Wine does not terminate it).
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return fail(systemError("find the program's path", ""));
    if (n < buffer.size()) {
      buffer.resize(n);
      return utf8FromWide(buffer);
    }
    if (buffer.size() >= 32768) return fail("find the program's path: the path is too long");
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace kestrum::updatefiles
