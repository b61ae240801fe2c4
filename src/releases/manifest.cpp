#include "releases/manifest.h"

#include <sodium.h>

#include <array>
#include <optional>
#include <vector>

#include "base/hex.h"
#include "json/json.h"
#include "json/raw_json.h"
#include "releases/ed25519.h"

namespace kestrum::releases {
namespace {

// The manifest's outer record. The "release" member is not bound: its raw
// text is taken separately because the signature covers it byte for byte.
struct signedRelease {
  std::optional<std::string> Signature;
};

}  // namespace
}  // namespace kestrum::releases

template <>
struct kestrum::json::Binding<kestrum::releases::signedRelease> {
  static constexpr auto fields =
      std::make_tuple(json::field("signature", &releases::signedRelease::Signature));
};

namespace kestrum::releases {
namespace {

std::optional<std::vector<uint8_t>> decodeBase64(const std::string& text) {
  std::vector<uint8_t> bytes(text.size() / 4 * 3 + 3);
  size_t length = 0;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

Error signatureError() { return Error(Message::SignatureFailed); }

}  // namespace

Result<Release> Verify(std::string_view manifest, std::span<const uint8_t> publicKey) {
  const std::optional<std::string_view> raw = json::rawMember(manifest, "release");
  signedRelease outer;
  if (!raw || !json::decode(manifest, outer) || !outer.Signature) return fail(signatureError());
  const std::optional<std::vector<uint8_t>> signature = decodeBase64(*outer.Signature);
  if (!signature) return fail(signatureError());

  const std::string signedText = json::compactJSON(*raw);
  if (!json::isJSONText(signedText)) return fail(signatureError());
  const auto* text = reinterpret_cast<const uint8_t*>(signedText.data());
  if (publicKey.size() != 32 ||
      !verifyEd25519(std::span(text, signedText.size()), *signature, publicKey)) {
    return fail(signatureError());
  }

  Release release;
  KESTRUM_TRY(json::decode(signedText, release));
  KESTRUM_TRY(validate(release));
  return release;
}

Status validate(const Release& release) {
  const bool valid = versionParts(release.Version).valid && release.Size >= 1 &&
                     release.Size <= kMaxReleaseSize && decodeHex(release.SHA256).size() == 32;
  if (!valid) return fail(Message::InvalidRelease);
  return {};
}

std::string Filename(const Release& release) { return "CS2-Kestrum-" + release.Version + ".exe"; }

}  // namespace kestrum::releases
