#include "clips/clip_names.h"

#include <algorithm>
#include <cstdio>

#include "base/path_rules.h"
#include "base/utf8.h"

namespace kestrum {
namespace {

bool forbidden(unsigned char c) {
  return c < 0x20 || c == 0x7F || std::string_view("<>:\"/\\|?*;").find(static_cast<char>(c)) !=
                                      std::string_view::npos;
}

std::string_view withoutDemoExtension(std::string_view name) {
  constexpr size_t kExtensionLength = 4;  // ".dem"
  return name.size() > kExtensionLength && hasDemoExtension(name)
             ? name.substr(0, name.size() - kExtensionLength)
             : name;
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
    // A byte that starts no well-formed sequence counts as one on its own.
    const size_t length = std::max<size_t>(utf8SequenceLength(raw, at), 1);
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
