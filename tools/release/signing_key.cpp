#include "signing_key.h"

#include <sodium.h>

#include <algorithm>
#include <vector>

#include "base/hex.h"

namespace kestrum::release {
namespace {

// libsodium's secret key is the seed followed by the public key; it is
// rebuilt for each signature and wiped afterwards.
class ExpandedKey {
 public:
  explicit ExpandedKey(const SigningKey& key) {
    std::array<uint8_t, 32> publicKey{};
    crypto_sign_seed_keypair(publicKey.data(), secret_.data(), key.seed.data());
  }
  ~ExpandedKey() { sodium_memzero(secret_.data(), secret_.size()); }
  ExpandedKey(const ExpandedKey&) = delete;
  ExpandedKey& operator=(const ExpandedKey&) = delete;
  const uint8_t* data() const { return secret_.data(); }

 private:
  std::array<uint8_t, crypto_sign_SECRETKEYBYTES> secret_{};
};

Status sodiumReady() {
  if (sodium_init() < 0) return fail("libsodium не запустился");
  return {};
}

}  // namespace

Result<SigningKey> newSigningKey() {
  KESTRUM_TRY(sodiumReady());
  std::array<uint8_t, 32> seed{};
  randombytes_buf(seed.data(), seed.size());
  Result<SigningKey> key = signingKeyFromSeed(seed);
  sodium_memzero(seed.data(), seed.size());
  return key;
}

Result<SigningKey> signingKeyFromSeed(const std::array<uint8_t, 32>& seed) {
  KESTRUM_TRY(sodiumReady());
  SigningKey key;
  key.seed = seed;
  std::array<uint8_t, crypto_sign_SECRETKEYBYTES> secret{};
  crypto_sign_seed_keypair(key.publicKey.data(), secret.data(), seed.data());
  sodium_memzero(secret.data(), secret.size());
  return key;
}

std::string keyFileText(const SigningKey& key) { return encodeHex(key.seed) + "\n"; }

Result<SigningKey> parseKeyFileText(std::string_view text) {
  if (text.ends_with("\n")) text.remove_suffix(1);
  if (text.ends_with("\r")) text.remove_suffix(1);
  std::vector<uint8_t> bytes = decodeHex(text);
  if (bytes.size() != 32) {
    sodium_memzero(bytes.data(), bytes.size());
    return fail(std::string(kNotAKey));
  }
  std::array<uint8_t, 32> seed{};
  std::copy(bytes.begin(), bytes.end(), seed.begin());
  sodium_memzero(bytes.data(), bytes.size());
  Result<SigningKey> key = signingKeyFromSeed(seed);
  sodium_memzero(seed.data(), seed.size());
  return key;
}

std::string signBase64(const SigningKey& key, std::string_view message) {
  const ExpandedKey secret(key);
  std::array<uint8_t, crypto_sign_BYTES> signature{};
  crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const uint8_t*>(message.data()),
                       message.size(), secret.data());
  std::string text(sodium_base64_ENCODED_LEN(signature.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), signature.data(), signature.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();  // the terminating NUL
  return text;
}

}  // namespace kestrum::release
