// The demo files of a folder, each named by an identifier that changes
// whenever the file does. Free of shared state: any number of threads may
// call these at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/demo_id.h"
#include "base/error.h"
#include "analysis/records.h"

namespace kestrum {

inline constexpr std::string_view kOpenFolderFailed = "Не удалось открыть папку демок: %w";

// The `.dem` files (any letter case) directly inside `folder`, as Sources
// sorted stably by their lower-cased names. Entries that are folders,
// cannot be examined, or are not regular files (following links) are left
// out; a link to a demo is listed under the link's own path. Each Path is
// the folder and the name joined and cleaned, so differently written
// spellings of one folder give the same paths and identifiers.
//
// An empty `folder` gives an empty list. When the folder cannot be read the
// error is kOpenFolderFailed with the system's error as its cause.
Result<std::vector<Source>> listSources(const std::string& folder);

// The identifier of one version of a demo file: the first 16 bytes of the
// SHA-256 digest of "v1", NUL, path, NUL, size, NUL, modification time
// (ns since 1970, decimal, negative before), as 32 lower-case hex digits.
DemoID demoIdentifier(std::string_view path, int64_t size, int64_t modifiedNs);

}  // namespace kestrum
