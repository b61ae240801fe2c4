#include "base/hex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kestrum {
namespace {

TEST(Hex, DecodesEitherCaseAndRefusesTheRest) {
  struct Case {
    const char* text;
    std::vector<uint8_t> bytes;  // empty: refused (or empty text)
  };
  const Case cases[] = {
      {"", {}},
      {"00ff7A", {0x00, 0xFF, 0x7A}},
      {"AbCd", {0xAB, 0xCD}},
      {"abc", {}},   // odd count
      {"0g", {}},    // not a digit
      {"-1", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeHex(c.text), c.bytes) << c.text;
}

TEST(Hex, EncodesLowerCaseAndRoundTrips) {
  const std::vector<uint8_t> bytes = {0x00, 0x0F, 0xA5, 0xFF};
  EXPECT_EQ(encodeHex(bytes), "000fa5ff");
  EXPECT_EQ(decodeHex(encodeHex(bytes)), bytes);
  EXPECT_EQ(encodeHex({}), "");
}

}  // namespace
}  // namespace kestrum
