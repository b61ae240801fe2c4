#include "platform/script_folder.h"

#include <aclapi.h>
#include <windows.h>

#include <memory>
#include <vector>

#include "platform/script_folder_windows.h"
#include "platform/system_error_windows.h"
#include "platform/wide_text_windows.h"

namespace kestrum {
namespace {

// Rights that let an account change what the folder holds: add a file or a
// folder (FILE_WRITE_DATA / FILE_APPEND_DATA on a file the folder passes
// them to), remove a child, remove or rename the folder, rewrite the list,
// take ownership, and the generic rights that include these.
constexpr ACCESS_MASK kWriteRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD |
                                     DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

struct LocalMemory {
  void operator()(void* p) const { LocalFree(p); }
};

bool isWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) { return IsWellKnownSid(sid, type) != FALSE; }

// Accounts that are the user's own for this purpose.
bool trusted(PSID sid, PSID user) {
  return EqualSid(sid, user) || isWellKnown(sid, WinLocalSystemSid) ||
         isWellKnown(sid, WinBuiltinAdministratorsSid) ||
         // Stands for whoever creates a file inside: only the trusted can.
         isWellKnown(sid, WinCreatorOwnerSid);
}

// The user running the program.
std::vector<unsigned char> currentUser() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  const bool got = size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
  CloseHandle(token);
  if (!got) return {};
  const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  std::vector<unsigned char> copy(GetLengthSid(sid));
  if (!CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid)) return {};
  return copy;
}

Error openFolder(const std::string& folder) {
  return Error(Text(Message::ScriptFolderOpen).with(folder));
}

// The list is already the one we set: protected, one entry for the user
// with full control passed to everything inside.
bool alreadyPrivate(PSECURITY_DESCRIPTOR descriptor, PACL dacl, PSID user) {
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorControl(descriptor, &control, &revision)) return false;
  if ((control & SE_DACL_PROTECTED) == 0 || dacl == nullptr || dacl->AceCount != 1) return false;
  void* ace = nullptr;
  if (!GetAce(dacl, 0, &ace)) return false;
  const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
  const BYTE inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  return allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
         (allowed->Header.AceFlags & (inherit | INHERIT_ONLY_ACE)) == inherit &&
         (allowed->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS &&
         EqualSid(const_cast<DWORD*>(&allowed->SidStart), user);
}

}  // namespace

bool othersCanWrite(PSID owner, PACL dacl, PSID user) {
  if (dacl == nullptr) return true;
  if (owner == nullptr || !trusted(owner, user)) return true;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) return true;
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    switch (header->AceType) {
      case ACCESS_DENIED_ACE_TYPE:
      case ACCESS_DENIED_OBJECT_ACE_TYPE:
      case ACCESS_DENIED_CALLBACK_ACE_TYPE:
      case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE:
      case SYSTEM_AUDIT_ACE_TYPE:
      case SYSTEM_ALARM_ACE_TYPE:
      case SYSTEM_MANDATORY_LABEL_ACE_TYPE:
        continue;
      case ACCESS_ALLOWED_ACE_TYPE:
      case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
        // Both kinds begin with the header, the mask and the SID.
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        if ((allowed->Mask & kWriteRights) != 0 && !trusted(sid, user)) return true;
        continue;
      }
      default:
        return true;
    }
  }
  return false;
}

Status protectScriptFolder(const std::string& folder) {
  std::vector<unsigned char> user = currentUser();
  if (user.empty()) return fail(openFolder(folder));
  const std::wstring path = wideFromUtf8(folder);

  DWORD readError = ERROR_SUCCESS;
  auto read = [&](PSID& owner, PACL& dacl) -> std::unique_ptr<void, LocalMemory> {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    owner = nullptr;
    dacl = nullptr;
    readError = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                      nullptr, &dacl, nullptr, &descriptor);
    if (readError != ERROR_SUCCESS) return nullptr;
    return std::unique_ptr<void, LocalMemory>(descriptor);
  };

  PSID owner = nullptr;
  PACL dacl = nullptr;
  auto descriptor = read(owner, dacl);
  // A folder that is not there (or cannot be examined) fails as the write
  // into it would.
  if (!descriptor) return fail(Error::system("open", folder, windowsErrorCode(readError)));
  if (alreadyPrivate(descriptor.get(), dacl, user.data()) && !othersCanWrite(owner, dacl, user.data())) {
    return {};
  }

  // One entry, passed on to every file and folder inside; protected, so
  // that nothing of the parent's list (say "Authenticated Users: Modify" at
  // the root of a shared drive) is inherited.
  const DWORD size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(user.data());
  std::vector<unsigned char> list(size);
  auto* acl = reinterpret_cast<PACL>(list.data());
  if (InitializeAcl(acl, size, ACL_REVISION) &&
      AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                            FILE_ALL_ACCESS, user.data())) {
    // A failure (a drive without access lists, a folder of another owner)
    // is judged by what the folder allows afterwards.
    (void)SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, acl, nullptr);
  }

  descriptor = read(owner, dacl);
  if (!descriptor || othersCanWrite(owner, dacl, user.data())) return fail(openFolder(folder));
  return {};
}

}  // namespace kestrum
