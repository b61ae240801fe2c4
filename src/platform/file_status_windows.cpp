#include <windows.h>

#include <string>
#include <system_error>

#include "platform/file_status.h"
#include "platform/file_information_windows.h"
#include "base/path_rules.h"

namespace kestrum {
namespace {

std::error_code lastError() {
  return std::error_code(static_cast<int>(::GetLastError()), std::system_category());
}

// Closes the handle on every path out.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (valid()) ::CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// Opens `path` for reading its attributes only. Without
// FILE_FLAG_OPEN_REPARSE_POINT the system follows links to their target;
// backup semantics let the same call open folders.
HANDLE openForAttributes(const std::string& path) {
  const std::filesystem::path p = toFsPath(path);
  return ::CreateFileW(p.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

Result<FileStatus> statFollowingLinks(const std::string& path) {
  Handle h(openForAttributes(path));
  if (!h.valid()) return fail(Error::system("stat", path, lastError()));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h.get(), &info)) {
    return fail(Error::system("stat", path, lastError()));
  }
  FileStatus s;
  s.regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
              ::GetFileType(h.get()) == FILE_TYPE_DISK;
  s.size = fileSizeOf(info);
  s.modifiedNs = modifiedNsOf(info);
  s.names = static_cast<int64_t>(info.nNumberOfLinks);
  return s;
}

// The system offers no cheaper status by name within an open folder that
// follows links as CreateFileW does; each file is opened by its path.
FolderFiles::FolderFiles(const std::string&) {}
FolderFiles::~FolderFiles() = default;

Result<FileStatus> FolderFiles::statFollowingLinks(const std::string&, const std::string& path) const {
  return kestrum::statFollowingLinks(path);
}

Result<std::string> resolveLinks(const std::string& path) {
  Handle h(openForAttributes(path));
  if (!h.valid()) return fail(Error::system("resolve links in", path, lastError()));
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetFinalPathNameByHandleW(h.get(), buffer.data(),
                                                static_cast<DWORD>(buffer.size()),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return fail(Error::system("resolve links in", path, lastError()));
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    buffer.resize(n);  // n is the size needed, with the terminator
  }
  // The system answers "\\?\C:\..." or "\\?\UNC\host\share\...".
  if (buffer.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    buffer = L"\\\\" + buffer.substr(8);
  } else if (buffer.rfind(L"\\\\?\\", 0) == 0) {
    buffer = buffer.substr(4);
  }
  return fromFsPath(std::filesystem::path(buffer));
}

}  // namespace kestrum
