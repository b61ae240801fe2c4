// The highest release version the program has seen in a verified manifest,
// kept in the data folder. A signed manifest stays valid for ever, so a
// server that has fallen into the wrong hands could otherwise go on offering
// an old signed release after newer ones came out; nothing below this
// version is offered.
#pragma once

#include <string>
#include <string_view>

namespace kestrum {

// The file in the data folder: {"version":"1.2.3"}.
inline constexpr std::string_view kHighestReleaseFile = "highest-release.json";

// The version kept in `dataDir`; "" when there is none, or the file cannot be
// read or holds no valid version.
std::string highestReleaseSeen(const std::string& dataDir);

// Keeps `version` (verified, valid) when it is above the version kept, or
// none is. A failure to write is ignored: the check it guards then works as
// it did before the first release was seen.
void noteReleaseSeen(const std::string& dataDir, const std::string& version);

}  // namespace kestrum
