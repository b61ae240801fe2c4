// The keyboard records handed to the system, one key event each: Windows'
// INPUT structure for keyboard input as laid out on 64-bit Windows (40 bytes,
// records back to back, so a list of them goes to SendInput as it stands).
// The Linux build plays the same records through XTest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum {

struct keyboardInput {
  std::uint32_t Type = 1;  // always INPUT_KEYBOARD
  std::uint32_t reserved0 = 0;
  std::uint16_t Key = 0;   // virtual-key code, or 0
  std::uint16_t Scan = 0;  // scan code, or a UTF-16 code unit with kKeyUnicode
  std::uint32_t Flags = 0;
  std::uint32_t Time = 0;  // 0: the system stamps the event
  std::uint32_t reserved1 = 0;
  std::uint64_t Extra = 0;
  std::uint64_t reserved2 = 0;  // the size of the largest INPUT body
};
static_assert(sizeof(keyboardInput) == 40);
static_assert(offsetof(keyboardInput, Key) == 8 && offsetof(keyboardInput, Scan) == 10);
static_assert(offsetof(keyboardInput, Flags) == 12 && offsetof(keyboardInput, Extra) == 24);

inline constexpr std::uint32_t kKeyUp = 2;       // KEYEVENTF_KEYUP
inline constexpr std::uint32_t kKeyUnicode = 4;  // KEYEVENTF_UNICODE
inline constexpr std::uint32_t kKeyScanCode = 8; // KEYEVENTF_SCANCODE
inline constexpr std::uint16_t kVirtualKeyReturn = 13;
// The key left of "1" under Esc ("~" on US layouts, Cyrillic Io on Russian ones):
// CS2 opens and closes its developer console with it. Sent as a scan code so
// that the keyboard layout does not matter.
inline constexpr std::uint16_t kConsoleScanCode = 0x29;
// Enter goes as its virtual key and its scan code together: a game that reads
// scan codes (raw input) sees a key with code 0 otherwise.
inline constexpr std::uint16_t kEnterScanCode = 0x1C;

// Down and up of the console key.
std::vector<keyboardInput> consoleKeySequence();

// The UTF-16 code units of UTF-8 text: invalid bytes give U+FFFD each, a
// character beyond U+FFFF its surrogate pair.
std::u16string utf16Units(std::string_view text);

// One line typed: down and up of every UTF-16 code unit as a Unicode
// character, then down and up of Enter (virtual key and scan code); 2n + 2
// records for n units.
std::vector<keyboardInput> lineSequence(std::string_view line);

}  // namespace kestrum
