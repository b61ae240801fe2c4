// versionParts and Newer of manifest.h.
#include <cstdint>

#include "releases/manifest.h"

namespace kestrum::releases {
namespace {

// One canonical decimal number of at most 32 bits.
bool readPart(std::string_view text, uint32_t& out) {
  if (text.empty() || text.size() > 10) return false;
  if (text.size() > 1 && text[0] == '0') return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > UINT32_MAX) return false;
  out = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

VersionParts versionParts(std::string_view version) {
  VersionParts parts;
  uint32_t* const slots[] = {&parts.major, &parts.minor, &parts.patch};
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t dot = version.find('.', start);
    const bool last = i == 2;
    // The last part runs to the end and must hold no further dot; the
    // others end at a dot.
    if (last != (dot == std::string_view::npos)) return {};
    const size_t end = last ? version.size() : dot;
    if (!readPart(version.substr(start, end - start), *slots[i])) return {};
    start = end + 1;
  }
  parts.valid = true;
  return parts;
}

bool Newer(std::string_view candidate, std::string_view current) {
  const VersionParts a = versionParts(candidate);
  const VersionParts b = versionParts(current);
  if (!a.valid || !b.valid) return false;
  if (a.major != b.major) return a.major > b.major;
  if (a.minor != b.minor) return a.minor > b.minor;
  return a.patch > b.patch;
}

}  // namespace kestrum::releases
