// Signs release manifests with a fixed test key, the way the maker's release
// tool does: Ed25519 over the "release" member with its whitespace removed.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrum::testing {

class TestSigner {
 public:
  TestSigner() {
    std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
    for (size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<unsigned char>(i * 7 + 3);
    if (sodium_init() < 0) std::abort();
    crypto_sign_seed_keypair(publicKey_.data(), secretKey_.data(), seed.data());
  }

  const std::array<uint8_t, 32>& publicKey() const { return publicKey_; }
  std::string publicKeyHex() const {
    std::string hex(publicKey_.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), publicKey_.data(), publicKey_.size());
    hex.pop_back();
    return hex;
  }

  // The base64 signature of `signedText` exactly as given.
  std::string sign(std::string_view signedText) const {
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(signedText.data()),
                         signedText.size(), secretKey_.data());
    std::string text(sodium_base64_ENCODED_LEN(signature.size(), sodium_base64_VARIANT_ORIGINAL),
                     '\0');
    sodium_bin2base64(text.data(), text.size(), signature.data(), signature.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.pop_back();
    return text;
  }

  // A compact manifest whose signature covers `release` as written (callers
  // pass compact release text).
  std::string manifest(std::string_view release) const {
    return "{\"release\":" + std::string(release) + ",\"signature\":\"" + sign(release) + "\"}";
  }

  // The release text for a version, size and checksum.
  static std::string release(std::string_view version, int64_t size, std::string_view sha256) {
    return "{\"version\":\"" + std::string(version) + "\",\"size\":" + std::to_string(size) +
           ",\"sha256\":\"" + std::string(sha256) + "\"}";
  }

 private:
  std::array<uint8_t, 32> publicKey_{};
  std::array<uint8_t, crypto_sign_SECRETKEYBYTES> secretKey_{};
};

// The SHA-256 of `data` as lower-case hex.
inline std::string sha256Hex(std::string_view data) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(data.data()),
                     data.size());
  std::string hex(digest.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  hex.pop_back();
  return hex;
}

}  // namespace kestrum::testing
