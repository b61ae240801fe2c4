#include "windows_executable.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace kestrum::release {
namespace {

constexpr size_t kPeOffsetField = 0x3C;  // e_lfanew of the DOS header
constexpr uint16_t kMachineAmd64 = 0x8664;

uint32_t littleEndian(std::string_view bytes, size_t at, size_t width) {
  uint32_t value = 0;
  for (size_t i = width; i-- > 0;) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

}  // namespace

Status checkWindowsExecutable(std::string_view bytes) {
  if (bytes.size() < kPeOffsetField + 4 || !bytes.starts_with("MZ")) {
    return fail("нет заголовка MZ");
  }
  const uint64_t pe = littleEndian(bytes, kPeOffsetField, 4);
  // The signature and the two bytes of the machine field must lie in the file.
  if (pe + 6 > bytes.size() || bytes.substr(pe, 4) != std::string_view("PE\0\0", 4)) {
    return fail("нет подписи PE по смещению из заголовка MZ");
  }
  const uint32_t machine = littleEndian(bytes, pe + 4, 2);
  if (machine != kMachineAmd64) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(machine));
    return fail("программа не для x64 (машина 0x" + std::string(hex) + ")");
  }
  return {};
}

}  // namespace kestrum::release
