// The maker's Ed25519 key as the release tool keeps it: the 32-byte seed
// that RFC 8032 calls the private key, and the public key derived from it,
// which the program is built with (KESTRUM_UPDATE_PUBLIC_KEY).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace kestrum::release {

struct SigningKey {
  std::array<uint8_t, 32> seed{};
  std::array<uint8_t, 32> publicKey{};
};

// A new key from the system's secure random source.
Result<SigningKey> newSigningKey();

// The key pair of `seed`.
Result<SigningKey> signingKeyFromSeed(const std::array<uint8_t, 32>& seed);

// The secret key file's text: the seed as 64 lower-case hex digits and a
// line feed.
std::string keyFileText(const SigningKey& key);

// The key of a secret key file's text: 64 hex digits, optionally followed
// by a line break. kNotAKey for anything else.
Result<SigningKey> parseKeyFileText(std::string_view text);
inline constexpr std::string_view kNotAKey =
    "в файле нет секретного ключа (ожидались 64 шестнадцатеричные цифры)";

// The pure Ed25519 signature (no pre-hashing, empty context) of `message`,
// in base64 with the standard alphabet and padding, as the manifest holds it.
std::string signBase64(const SigningKey& key, std::string_view message);

}  // namespace kestrum::release
