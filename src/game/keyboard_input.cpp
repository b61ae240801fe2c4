#include "game/keyboard_input.h"

#include "base/utf8.h"

namespace kestrum {
namespace {

keyboardInput record(std::uint16_t key, std::uint16_t scan, std::uint32_t flags) {
  keyboardInput r;
  r.Key = key;
  r.Scan = scan;
  r.Flags = flags;
  return r;
}

}  // namespace

std::vector<keyboardInput> consoleKeySequence() {
  return {record(0, kConsoleScanCode, kKeyScanCode), record(0, kConsoleScanCode, kKeyScanCode | kKeyUp)};
}

std::u16string utf16Units(std::string_view text) {
  std::u16string units;
  units.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Rune decoded = decodeUtf8(text, at);  // U+FFFD for each bad byte
    at += decoded.length == 0 ? 1 : decoded.length;
    char32_t c = decoded.rune;
    if (c > 0xFFFF) {
      c -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
  }
  return units;
}

std::vector<keyboardInput> lineSequence(std::string_view line) {
  std::vector<keyboardInput> records;
  const std::u16string units = utf16Units(line);
  records.reserve(units.size() * 2 + 2);
  for (char16_t unit : units) {
    records.push_back(record(0, unit, kKeyUnicode));
    records.push_back(record(0, unit, kKeyUnicode | kKeyUp));
  }
  records.push_back(record(kVirtualKeyReturn, kEnterScanCode, 0));
  records.push_back(record(kVirtualKeyReturn, kEnterScanCode, kKeyUp));
  return records;
}

}  // namespace kestrum
