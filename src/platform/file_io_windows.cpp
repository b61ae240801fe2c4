#include <windows.h>

#include <algorithm>
#include <limits>

#include "platform/file_io.h"
#include "platform/system_error_windows.h"

namespace kestrum::fileio {
namespace {

std::error_code lastError() { return lastWindowsError(); }

HANDLE toHandle(NativeFile file) { return reinterpret_cast<HANDLE>(file); }

// The largest piece one WriteFile or ReadFile call is given.
constexpr DWORD kChunk = std::numeric_limits<DWORD>::max() / 2;

std::error_code createFile(const std::filesystem::path& path, DWORD access, DWORD share,
                           DWORD disposition, NativeFile& file) {
  // The system would take the name only up to the first NUL.
  if (path.native().find(L'\0') != std::wstring::npos) {
    return std::make_error_code(std::errc::invalid_argument);
  }
  const HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, disposition,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return lastError();
  file = reinterpret_cast<NativeFile>(h);
  return {};
}

}  // namespace

std::error_code createExclusive(const std::filesystem::path& path, NativeFile& file, Runnable) {
  return createFile(path, GENERIC_WRITE, 0, CREATE_NEW, file);
}

std::error_code createOrTruncate(const std::filesystem::path& path, NativeFile& file) {
  return createFile(path, GENERIC_WRITE, 0, CREATE_ALWAYS, file);
}

std::error_code openForReading(const std::filesystem::path& path, NativeFile& file) {
  return createFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, file);
}

std::error_code writeAll(NativeFile file, std::string_view data) {
  while (!data.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size(), kChunk));
    DWORD written = 0;
    if (!WriteFile(toHandle(file), data.data(), chunk, &written, nullptr)) return lastError();
    data.remove_prefix(written);
  }
  return {};
}

std::error_code readSome(NativeFile file, std::span<char> buffer, size_t& got) {
  const DWORD want = static_cast<DWORD>(std::min<size_t>(buffer.size(), kChunk));
  DWORD n = 0;
  if (!ReadFile(toHandle(file), buffer.data(), want, &n, nullptr)) return lastError();
  got = n;
  return {};
}

std::error_code flush(NativeFile file) {
  if (!FlushFileBuffers(toHandle(file))) return lastError();
  return {};
}

std::error_code close(NativeFile file) {
  if (!CloseHandle(toHandle(file))) return lastError();
  return {};
}

std::error_code readAll(const std::filesystem::path& path, std::string& content,
                        uint64_t maxBytes) {
  // Shared for delete too, so that a writer can rename over the file while
  // it is being read.
  NativeFile file = 0;
  if (const std::error_code error =
          createFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     OPEN_EXISTING, file)) {
    return error;
  }
  const HANDLE h = toHandle(file);
  std::error_code error;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(h, &size) && size.QuadPart > 0) {
    if (static_cast<uint64_t>(size.QuadPart) > maxBytes) {
      CloseHandle(h);
      return std::make_error_code(std::errc::file_too_large);
    }
    content.reserve(static_cast<size_t>(size.QuadPart));
  }
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr)) {
      error = lastError();
      break;
    }
    if (n == 0) break;
    // The file may grow while it is read.
    if (content.size() + n > maxBytes) {
      error = std::make_error_code(std::errc::file_too_large);
      break;
    }
    content.append(buffer, n);
  }
  CloseHandle(h);
  return error;
}

std::error_code replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return lastError();
  return {};
}

std::error_code replaceDurably(const std::filesystem::path& from,
                               const std::filesystem::path& to) {
  // Write-through: the call returns once the move is on the disk, which is
  // what the folder flush does on Linux.
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return lastError();
  }
  return {};
}

std::error_code makeDir(const std::filesystem::path& path) {
  if (!CreateDirectoryW(path.c_str(), nullptr)) return lastError();
  return {};
}

std::error_code removeFile(const std::filesystem::path& path) {
  if (!DeleteFileW(path.c_str())) return lastError();
  return {};
}

std::error_code removeEmptyDir(const std::filesystem::path& path) {
  if (!RemoveDirectoryW(path.c_str())) return lastError();
  return {};
}

std::error_code touch(const std::filesystem::path& path) {
  NativeFile file = 0;
  if (auto error = createFile(path, FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING, file)) {
    return error;
  }
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // Only the last-write time; null leaves the creation and access times.
  const bool set = SetFileTime(toHandle(file), nullptr, nullptr, &now);
  const std::error_code error = set ? std::error_code() : lastError();
  CloseHandle(toHandle(file));
  return error;
}

}  // namespace kestrum::fileio
