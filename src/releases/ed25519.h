// Ed25519 verification as RFC 8032 defines it (pure Ed25519: no pre-hashing,
// empty context), by libsodium.
#pragma once

#include <cstdint>
#include <span>

namespace kestrum::releases {

// True only when `signature` (64 bytes) is `publicKey`'s (32 bytes) valid
// signature of `message`; any other length is simply not valid.
bool verifyEd25519(std::span<const uint8_t> message, std::span<const uint8_t> signature,
                   std::span<const uint8_t> publicKey);

}  // namespace kestrum::releases
