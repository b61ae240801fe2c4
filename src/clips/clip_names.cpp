#include "clips/clip_names.h"

#include <cstdio>

namespace kestrum {
namespace {

bool forbidden(unsigned char c) {
  return c < 0x20 || c == 0x7F || std::string_view("<>:\"/\\|?*;").find(static_cast<char>(c)) !=
                                      std::string_view::npos;
}

// The byte length of the UTF-8 sequence at `at`, 1 for a stray byte.
size_t sequenceLength(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
  if (at + length > text.size()) return 1;
  for (size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

std::string_view withoutDemoExtension(std::string_view name) {
  constexpr std::string_view kExtension = ".dem";
  if (name.size() > kExtension.size()) {
    std::string_view tail = name.substr(name.size() - kExtension.size());
    bool same = true;
    for (size_t i = 0; i < tail.size(); ++i) {
      const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? char(tail[i] - 'A' + 'a') : tail[i];
      same = same && c == kExtension[i];
    }
    if (same) return name.substr(0, name.size() - kExtension.size());
  }
  return name;
}

}  // namespace

std::string clipFolderName(int64_t order, std::string_view demoName, int64_t round,
                           std::string_view player, int64_t kills) {
  char number[32];
  std::snprintf(number, sizeof number, "%02lld", static_cast<long long>(order));
  const std::string raw = std::string(number) + " " + std::string(withoutDemoExtension(demoName)) +
                          " R" + std::to_string(round) + " " + std::string(player) + " " +
                          std::to_string(kills) + "K";
  std::string name;
  size_t units = 0;
  for (size_t at = 0; at < raw.size();) {
    const size_t length = sequenceLength(raw, at);
    // Windows counts a character past U+FFFF (four bytes of UTF-8) as two.
    const size_t width = length == 4 ? 2 : 1;
    if (units + width > kClipNameLimit) break;
    units += width;
    const auto byte = static_cast<unsigned char>(raw[at]);
    // A stray byte of broken UTF-8 could not become a Windows name either.
    if (length == 1 && (forbidden(byte) || byte >= 0x80)) {
      name += '_';
    } else {
      name.append(raw, at, length);
    }
    at += length;
  }
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  return name;
}

}  // namespace kestrum
