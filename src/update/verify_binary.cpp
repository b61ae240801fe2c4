#include "update/verify_binary.h"

#include <sodium.h>

#include <algorithm>
#include <array>

#include "base/hex.h"

namespace kestrum {

Status verifyUpdateBinary(ByteReader& source, ByteWriter& target, const releases::Release& release) {
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  // One byte past Size is enough to see that the file is too long.
  const uint64_t limit = release.Size < 0 ? 1 : static_cast<uint64_t>(release.Size) + 1;
  uint64_t copied = 0;
  std::array<char, 65536> buffer;
  while (copied < limit) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), limit - copied));
    KESTRUM_TRY_ASSIGN(const size_t n, source.read(std::span(buffer.data(), want)));
    if (n == 0) break;
    KESTRUM_TRY(target.write(std::string_view(buffer.data(), n)));
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()), n);
    copied += n;
  }
  std::array<uint8_t, crypto_hash_sha256_BYTES> digest;
  crypto_hash_sha256_final(&state, digest.data());

  std::string expected = release.SHA256;
  std::transform(expected.begin(), expected.end(), expected.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  if (release.Size < 0 || copied != static_cast<uint64_t>(release.Size) ||
      encodeHex(digest) != expected) {
    return fail(Message::BinaryMismatch);
  }
  return {};
}

}  // namespace kestrum
