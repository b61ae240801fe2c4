// Publishing one release into the folder an update server serves: the
// executable as "CS2-Kestrum-<version>.exe" and "latest.json", the manifest
// signed over the compact "release" text the program verifies. Before the
// manifest takes its name, it is read back from the disk with the program's
// own reader (releases::Verify) and the copy is checked against it as the
// program checks a download (verifyUpdateBinary); until then a server keeps
// serving the folder's previous latest.json.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "releases/manifest.h"
#include "signing_key.h"

namespace kestrum::release {

struct SignRequest {
  std::string version;     // X.Y.Z, as the program's version rules accept it
  std::string executable;  // the built program
  std::string folder;      // the server's folder; made when missing
  SigningKey key;
  // The product is only ever a 64-bit Windows executable. Off only for the
  // end-to-end test on Linux, which installs the Linux build.
  bool windowsExecutableOnly = true;
};

struct SignedRelease {
  releases::Release release;
  std::string manifestPath;
  std::string executablePath;
};

// Refuses a version the program's rules reject (kNotAVersion), an
// executable that is not a 64-bit Windows one or not 1 to 26,214,400 bytes
// long, and a version not newer than a latest.json already in the folder
// (also when that one does not verify with this key). Files are written
// readable by all (the server serves them) and flushed to the disk; on
// failure the folder's latest.json is as it was.
Result<SignedRelease> signRelease(const SignRequest& request);

inline constexpr std::string_view kNotAVersion =
    "версия должна быть из трёх чисел без ведущих нулей, например 1.2.3";

// The compact manifest for `release` signed with `key`, ending in a line
// feed.
std::string signedManifest(const releases::Release& release, const SigningKey& key);

}  // namespace kestrum::release
