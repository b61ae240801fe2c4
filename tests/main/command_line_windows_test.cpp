#include "main/command_line_windows.h"

#include <gtest/gtest.h>

namespace kestrum {
namespace {

TEST(ArgumentsFromCommandLine, UnicodeAndQuotingSurviveAsUtf8) {
  struct Case {
    const wchar_t* commandLine;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {L"cs2-kestrum.exe", {}},
      {L"\"C:\\Program Files\\Kestrum\\cs2-kestrum.exe\" -serve -data=\"C:\\Users\\Пётр\\Data\"",
       {"-serve", "-data=C:\\Users\\Пётр\\Data"}},
      // Outside the basic plane: a surrogate pair becomes one 4-byte sequence.
      {L"k.exe -parse \"D:\\демо 日本\\\U0001F600 match.dem\"",
       {"-parse", "D:\\демо 日本\\\xF0\x9F\x98\x80 match.dem"}},
      {L"k.exe a\\\\\\\"b \"c d\\\\\"", {"a\\\"b", "c d\\"}},
      {L"k.exe bad\xD800", {"bad\xEF\xBF\xBD"}},  // unpaired surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(argumentsFromCommandLine(c.commandLine), c.want);
}

}  // namespace
}  // namespace kestrum
