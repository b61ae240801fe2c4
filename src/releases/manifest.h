// The signed release manifest ("latest.json") and the version rules.
//
// A manifest is {"release": {...}, "signature": "<base64>"}. The signature is
// an Ed25519 signature (RFC 8032, pure, empty context) over the "release"
// member's text as the manifest has it, with the whitespace between tokens
// removed; member order, escapes and the spelling of numbers are signed as
// written. So a re-indented manifest still verifies, while any other change
// to the description breaks it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "json/json_binding.h"

namespace kestrum::releases {

// The largest release executable the program accepts: 25 MiB.
inline constexpr int64_t kMaxReleaseSize = 26'214'400;

// A release as its signed description names it.
struct Release {
  std::string Version;  // three numbers, as versionParts accepts
  int64_t Size = 0;     // the executable's exact length in bytes
  std::string SHA256;   // the executable's SHA-256, 64 hex digits in either case
};

// The messages of this unit, shown inside the callers' own.

// Checks `manifest` against the 32-byte Ed25519 `publicKey` and answers the
// release it describes. Failures: Message::SignatureFailed for anything wrong with
// the manifest's form or signature, the JSON reader's own message when the
// signed description does not read into a Release, Message::InvalidRelease when it
// breaks validate's rules. The release is only ever handed out verified.
Result<Release> Verify(std::string_view manifest, std::span<const uint8_t> publicKey);

// Succeeds when the version is valid by versionParts, Size lies in
// 1..kMaxReleaseSize and SHA256 is the hex form of 32 bytes; Message::InvalidRelease
// otherwise.
Status validate(const Release& release);

// "CS2-Kestrum-" + version + ".exe": the release executable's name on the
// update server.
std::string Filename(const Release& release);

struct VersionParts {
  bool valid = false;
  uint32_t major = 0, minor = 0, patch = 0;
};

// Three dot-separated decimal numbers in the unsigned 32-bit range, each in
// canonical form (digits only, no leading zero except "0" itself).
VersionParts versionParts(std::string_view version);

// True when both versions are valid and `candidate` is greater, comparing
// major, then minor, then patch. Never true for equal versions.
bool Newer(std::string_view candidate, std::string_view current);

}  // namespace kestrum::releases

template <>
struct kestrum::json::Binding<kestrum::releases::Release> {
  static constexpr auto fields = std::make_tuple(
      json::field("version", &releases::Release::Version),
      json::field("size", &releases::Release::Size),
      json::field("sha256", &releases::Release::SHA256));
};
