#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <system_error>

#include "base/path_rules.h"
#include "cleanup/cleanup_folder.h"
#include "platform/file_information_windows.h"
#include "platform/system_error_windows.h"
#include "platform/wide_text_windows.h"

namespace kestrum {
namespace {

std::error_code lastError() { return lastWindowsError(); }

HANDLE asHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Closes the handle on every path out.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE h) : h_(h) {}
  ~OwnedHandle() {
    if (h_ != INVALID_HANDLE_VALUE && h_ != nullptr) ::CloseHandle(h_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

FileKind kindOfAttributes(DWORD attributes) {
  // Symbolic links and junctions are reparse points; opened without
  // following, they report themselves.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FileKind::link;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::folder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return FileKind::device;
  return FileKind::regular;
}

Result<FileFacts> factsOfHandle(HANDLE h, const std::string& name, const std::string& where) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h, &info)) {
    return fail(Error::system("stat", where, lastError()));
  }
  FileFacts facts;
  facts.name = name;
  facts.size = fileSizeOf(info);
  facts.modifiedNs = modifiedNsOf(info);
  facts.kind = kindOfAttributes(info.dwFileAttributes);
  if (facts.kind == FileKind::regular && ::GetFileType(h) != FILE_TYPE_DISK) {
    facts.kind = FileKind::other;
  }
  facts.identity = {info.dwVolumeSerialNumber,
                    (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return facts;
}

// Opens `name` relative to the folder handle: the name is looked up in that
// folder only, and a final reparse point (link, junction) is opened itself
// rather than followed.
Result<HANDLE> openRelative(HANDLE folder, const std::string& name, ACCESS_MASK access,
                            const std::string& where) {
  std::wstring wide = wideFromUtf8(name);
  UNICODE_STRING objectName;
  objectName.Buffer = wide.data();
  objectName.Length = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
  objectName.MaximumLength = objectName.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &objectName, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK status{};
  HANDLE file = nullptr;
  const NTSTATUS result = ::NtCreateFile(
      &file, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, &status, nullptr, 0,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
      FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (!NT_SUCCESS(result)) {
    return fail(Error::system("open", where, windowsErrorCode(::RtlNtStatusToDosError(result))));
  }
  return file;
}

Error refusedName(const std::string& where) {
  return Error::system("open", where, windowsErrorCode(ERROR_INVALID_NAME));
}

}  // namespace

Result<CleanupFolder> CleanupFolder::open(const std::string& path) {
  const std::filesystem::path p = toFsPath(path);
  // Others may not rename or delete the folder while it is open, so every
  // name stays inside the folder that was checked.
  const HANDLE h = ::CreateFileW(
      p.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
      nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(Error::system("open", path, lastError()));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ::CloseHandle(h);
    return fail(Error::system("open", path, windowsErrorCode(ERROR_DIRECTORY)));
  }
  return CleanupFolder(reinterpret_cast<intptr_t>(h), path);
}

CleanupFolder::CleanupFolder(CleanupFolder&& other) noexcept
    : handle_(other.handle_), path_(std::move(other.path_)) {
  other.handle_ = -1;
}

CleanupFolder::~CleanupFolder() {
  if (handle_ != -1) ::CloseHandle(asHandle(handle_));
}

Result<std::vector<FolderEntry>> CleanupFolder::entries() const {
  std::vector<FolderEntry> found;
  // 64 KiB, aligned for the records the system writes into it.
  std::vector<uint64_t> buffer(8192);
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!::GetFileInformationByHandleEx(asHandle(handle_), kind, buffer.data(),
                                        static_cast<DWORD>(buffer.size() * sizeof(uint64_t)))) {
      const DWORD code = ::GetLastError();
      if (code == ERROR_NO_MORE_FILES) break;
      return fail(Error::system("read", path_, windowsErrorCode(code)));
    }
    kind = FileIdBothDirectoryInfo;
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    for (;;) {
      const auto* record = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes);
      const std::wstring_view wide(record->FileName, record->FileNameLength / sizeof(wchar_t));
      // A name with an unpaired surrogate cannot be named again in UTF-8;
      // it is left out, as the demo listing leaves it out.
      if (wide != L"." && wide != L".." && wellFormedUtf16(wide)) {
        found.push_back({utf8FromWide(wide), kindOfAttributes(record->FileAttributes)});
      }
      if (record->NextEntryOffset == 0) break;
      bytes += record->NextEntryOffset;
    }
  }
  std::sort(found.begin(), found.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return found;
}

Result<FileFacts> CleanupFolder::facts(const std::string& name) const {
  const std::string where = path_ + "\\" + name;
  if (name == ".") return factsOfHandle(asHandle(handle_), name, path_);
  if (!confinedName(name)) return fail(refusedName(where));
  KESTRUM_TRY_ASSIGN(const HANDLE file, openRelative(asHandle(handle_), name, 0, where));
  OwnedHandle owned(file);
  return factsOfHandle(file, name, where);
}

Status CleanupFolder::removeSame(const FileFacts& expected) const {
  const std::string where = path_ + "\\" + expected.name;
  if (!confinedName(expected.name)) return fail(refusedName(where));
  KESTRUM_TRY_ASSIGN(const HANDLE file,
                     openRelative(asHandle(handle_), expected.name, DELETE, where));
  OwnedHandle owned(file);
  // The facts come from the handle that deletes, so the file checked is the
  // file removed.
  KESTRUM_TRY_ASSIGN(const FileFacts fresh, factsOfHandle(file, expected.name, where));
  if (!sameCleanupFile(expected, fresh)) {
    return fail(Error::system("remove", where, windowsErrorCode(ERROR_FILE_INVALID)));
  }
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (!::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                    sizeof disposition)) {
    return fail(Error::system("remove", where, lastError()));
  }
  return {};
}

}  // namespace kestrum
