// The check of a release executable against its signed description.
#pragma once

#include "base/error.h"
#include "releases/manifest.h"
#include "update/byte_stream.h"

namespace kestrum {

// Copies `source` into `target` and through SHA-256 in one pass, reading at
// most Size + 1 bytes, in blocks. Passes when exactly Size bytes came and
// the digest equals SHA256 (either letter case); Message::BinaryMismatch otherwise.
// A read or write failure is returned unchanged. The target has received
// the copied bytes in every case: a caller discards them after a failure.
Status verifyUpdateBinary(ByteReader& source, ByteWriter& target, const releases::Release& release);

}  // namespace kestrum
