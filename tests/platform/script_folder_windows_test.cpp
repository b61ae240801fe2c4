// The scripts' folder on Windows: which access lists let others in, and a
// folder open to everyone made private.
#include <aclapi.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "base/path_rules.h"
#include "platform/script_folder.h"
#include "platform/script_folder_windows.h"
#include "temp_folder.h"

namespace kestrum {
namespace {

using Sid = std::vector<unsigned char>;

Sid wellKnown(WELL_KNOWN_SID_TYPE type) {
  Sid sid(SECURITY_MAX_SID_SIZE);
  DWORD size = static_cast<DWORD>(sid.size());
  EXPECT_TRUE(CreateWellKnownSid(type, nullptr, sid.data(), &size));
  sid.resize(size);
  return sid;
}

Sid currentUser() {
  HANDLE token = nullptr;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  EXPECT_TRUE(GetTokenInformation(token, TokenUser, buffer.data(), size, &size));
  CloseHandle(token);
  const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  return Sid(static_cast<unsigned char*>(sid), static_cast<unsigned char*>(sid) + GetLengthSid(sid));
}

struct Entry {
  bool allow;
  const Sid* sid;
  ACCESS_MASK mask;
};

std::vector<unsigned char> accessList(const std::vector<Entry>& entries) {
  std::vector<unsigned char> list(4096);
  auto* acl = reinterpret_cast<PACL>(list.data());
  EXPECT_TRUE(InitializeAcl(acl, static_cast<DWORD>(list.size()), ACL_REVISION));
  for (const Entry& e : entries) {
    const PSID sid = const_cast<unsigned char*>(e.sid->data());
    const BYTE inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    EXPECT_TRUE(e.allow ? AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, e.mask, sid)
                        : AddAccessDeniedAceEx(acl, ACL_REVISION, inherit, e.mask, sid));
  }
  return list;
}

// Reads the folder's owner and list and hands them to `look`.
template <class Look>
bool readList(const std::wstring& folder, const Sid&, Look look) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                            &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  look(owner, dacl, control);
  LocalFree(descriptor);
  return true;
}

TEST(ScriptFolder, AccessListsThatLetOthersWrite) {
  const Sid user = currentUser(), system = wellKnown(WinLocalSystemSid),
            admins = wellKnown(WinBuiltinAdministratorsSid), users = wellKnown(WinBuiltinUsersSid),
            authenticated = wellKnown(WinAuthenticatedUserSid), everyone = wellKnown(WinWorldSid);
  const ACCESS_MASK modify = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
  struct Case {
    const char* name;
    const Sid* owner;
    std::vector<Entry> entries;
    bool open;
  };
  const Case cases[] = {
      {"the user alone", &user, {{true, &user, FILE_ALL_ACCESS}}, false},
      {"as under the profile", &user,
       {{true, &user, FILE_ALL_ACCESS}, {true, &system, FILE_ALL_ACCESS}, {true, &admins, FILE_ALL_ACCESS}},
       false},
      {"others may read", &user,
       {{true, &user, FILE_ALL_ACCESS}, {true, &users, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE}}, false},
      {"the root of a shared drive", &user,
       {{true, &user, FILE_ALL_ACCESS}, {true, &authenticated, modify}}, true},
      {"everyone may add a file", &user, {{true, &user, FILE_ALL_ACCESS}, {true, &everyone, FILE_ADD_FILE}},
       true},
      {"everyone may delete a child", &user,
       {{true, &user, FILE_ALL_ACCESS}, {true, &everyone, FILE_DELETE_CHILD}}, true},
      {"denied to everyone", &user,
       {{false, &everyone, FILE_ALL_ACCESS}, {true, &user, FILE_ALL_ACCESS}}, false},
      {"owned by another account", &users, {{true, &user, FILE_ALL_ACCESS}}, true},
      {"owned by the administrators", &admins, {{true, &user, FILE_ALL_ACCESS}}, false},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> list = accessList(c.entries);
    EXPECT_EQ(othersCanWrite(const_cast<unsigned char*>(c.owner->data()), reinterpret_cast<PACL>(list.data()),
                             const_cast<unsigned char*>(user.data())),
              c.open)
        << c.name;
  }
  // No list at all lets everyone do anything.
  EXPECT_TRUE(othersCanWrite(const_cast<unsigned char*>(user.data()), nullptr,
                             const_cast<unsigned char*>(user.data())));
}

TEST(ScriptFolder, AFolderOpenToEveryoneIsMadePrivate) {
  testing::TempFolder temp;
  const std::wstring folder = (temp / "data").wstring();
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const Sid user = currentUser(), everyone = wellKnown(WinWorldSid);
  std::vector<unsigned char> open =
      accessList({{true, &user, FILE_ALL_ACCESS}, {true, &everyone, FILE_ALL_ACCESS}});
  ASSERT_EQ(SetNamedSecurityInfoW(const_cast<wchar_t*>(folder.c_str()), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, reinterpret_cast<PACL>(open.data()), nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));

  // Whether the file system keeps a list as set: NTFS does; Wine keeps it
  // only where it can store extended attributes, else it derives one from
  // the Unix mode (which it also sets from the list).
  bool keepsLists = false;
  ASSERT_TRUE(readList(folder, user, [&](PSID owner, PACL dacl, SECURITY_DESCRIPTOR_CONTROL control) {
    EXPECT_TRUE(othersCanWrite(owner, dacl, const_cast<unsigned char*>(user.data())));
    keepsLists = (control & SE_DACL_PROTECTED) != 0;
  }));

  const Status made = protectScriptFolder(fromFsPath(temp / "data"));
  ASSERT_TRUE(made) << made.error().message();

  ASSERT_TRUE(readList(folder, user, [&](PSID owner, PACL dacl, SECURITY_DESCRIPTOR_CONTROL control) {
    EXPECT_FALSE(othersCanWrite(owner, dacl, const_cast<unsigned char*>(user.data())));
    if (keepsLists) {
      ASSERT_NE(dacl, nullptr);
      EXPECT_EQ(dacl->AceCount, 1);
      EXPECT_NE(control & SE_DACL_PROTECTED, 0);
    }
  }));

  // Once private it stays so, and a second call changes nothing.
  EXPECT_TRUE(protectScriptFolder(fromFsPath(temp / "data")));
}

}  // namespace
}  // namespace kestrum
