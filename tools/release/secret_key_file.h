// The file that holds the maker's secret key. It is made new, readable and
// writable by its owner alone, and read only while nobody else may read it,
// as ssh treats its private keys.
#pragma once

#include <string>

#include "base/error.h"
#include "signing_key.h"

namespace kestrum::release {

// Writes `key` to a new file at `path` (mode 0600), flushed to the disk.
// Refuses a path that exists already, a key file above all.
Status writeSecretKeyFile(const std::string& path, const SigningKey& key);

// The key in the file at `path`. Refuses a file that its group or others
// may read, write or run (mode bits 077), before reading a byte of it.
Result<SigningKey> readSecretKeyFile(const std::string& path);

}  // namespace kestrum::release
