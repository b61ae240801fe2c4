#include <windows.h>

#include <algorithm>
#include <limits>

#include "json/private_file.h"
#include "platform/system_error_windows.h"

namespace kestrum::privatefile {
namespace {

std::error_code lastError() { return lastWindowsError(); }

HANDLE toHandle(NativeFile file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

// Windows has no mode bits: files under the user's own profile are private to
// the user already.
std::error_code createExclusive(const std::filesystem::path& path, NativeFile& file) {
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return lastError();
  file = reinterpret_cast<NativeFile>(h);
  return {};
}

std::error_code writeAll(NativeFile file, std::string_view data) {
  while (!data.empty()) {
    const DWORD chunk = static_cast<DWORD>(
        std::min<size_t>(data.size(), std::numeric_limits<DWORD>::max() / 2));
    DWORD written = 0;
    if (!WriteFile(toHandle(file), data.data(), chunk, &written, nullptr)) return lastError();
    data.remove_prefix(written);
  }
  return {};
}

std::error_code flush(NativeFile file) {
  if (!FlushFileBuffers(toHandle(file))) return lastError();
  return {};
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

std::error_code close(NativeFile file) {
  if (!CloseHandle(toHandle(file))) return lastError();
  return {};
}

std::error_code readAll(const std::filesystem::path& path, std::string& content,
                        uint64_t maxBytes) {
  // Shared for delete too, so that a writer can rename over the file while
  // it is being read.
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return lastError();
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

std::error_code makeDir(const std::filesystem::path& path) {
  if (!CreateDirectoryW(path.c_str(), nullptr)) return lastError();
  return {};
}

}  // namespace kestrum::privatefile
