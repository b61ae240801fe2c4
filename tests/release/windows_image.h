// The headers of a small file that reads as a Windows executable of the
// given machine, as far as the release tool looks.
#pragma once

#include <cstdint>
#include <string>

namespace kestrum::testing {

inline void putLittleEndian(std::string& bytes, size_t at, uint32_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

inline std::string windowsImage(uint16_t machine = 0x8664, uint32_t peOffset = 0x80,
                                size_t size = 0x200) {
  std::string bytes(size, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  putLittleEndian(bytes, 0x3C, peOffset, 4);
  if (peOffset + 6 <= size) {
    bytes.replace(peOffset, 4, std::string("PE\0\0", 4));
    putLittleEndian(bytes, peOffset + 4, machine, 2);
  }
  return bytes;
}

}  // namespace kestrum::testing
