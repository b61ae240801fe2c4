// Reading ahead on a second thread must hand the decoder exactly what
// reading on its own thread would: the same commands in the same order, the
// file's error after every command before it, and no hang when the decoder
// stops early.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/demo_file.h"
#include "parser/read_ahead.h"
#include "demo_builder.h"

namespace {

using demtest::DemoBuilder;

struct Seen {
  uint32_t type;
  uint32_t tick;
  std::string payload;
  bool operator==(const Seen&) const = default;
};

// Odd command numbers are skipped without their payload, as the parser
// skips the commands it does not read.
bool wanted(uint32_t type) { return type % 2 == 0; }

// Every command of `bytes` and how reading ended ("" at a clean end).
template <class Next>
std::pair<std::vector<Seen>, std::string> readAll(Next&& next) {
  std::vector<Seen> seen;
  dem::Command cmd;
  for (;;) {
    auto more = next(cmd);
    if (!more) return {seen, more.error().message()};
    if (!*more) return {seen, ""};
    seen.push_back({cmd.type, cmd.tick, std::string(cmd.payload.begin(), cmd.payload.end())});
  }
}

std::span<const uint8_t> span(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// Many small commands (several batches), plain and compressed, wanted and
// not, and one larger than a whole batch.
std::string manyCommands() {
  DemoBuilder b;
  for (uint32_t i = 0; i < 3000; ++i) {
    std::string payload(i % 97, static_cast<char>('a' + i % 26));
    b.command(2 + i % 3, i, payload, i % 5 == 0);
    if (i == 1500) b.command(4, i, std::string(dem::kReadAheadBatchBytes + 1000, 'z'), true);
  }
  b.command(dem::kDemStop, 3000, "");
  return b.bytes();
}

TEST(ReadAhead, GivesWhatTheFileGivesInOrder) {
  const std::string whole = manyCommands();
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"whole file", whole},
      {"cut inside a payload", whole.substr(0, whole.size() * 2 / 3)},
  };
  for (const auto& c : cases) {
    dem::DemoFile direct;
    direct.openMemory(span(c.bytes));
    ASSERT_TRUE(direct.checkMagic());
    auto expected = readAll([&](dem::Command& cmd) { return direct.next(cmd, wanted); });

    dem::DemoFile file;
    file.openMemory(span(c.bytes));
    ASSERT_TRUE(file.checkMagic());
    dem::ReadAhead ahead(file, wanted);
    auto got = readAll([&](dem::Command& cmd) { return ahead.next(cmd); });
    EXPECT_GT(expected.first.size(), 1000u) << c.name;
    EXPECT_TRUE(got.first == expected.first) << c.name;
    EXPECT_EQ(got.second, expected.second) << c.name;
  }
}

TEST(ReadAhead, StopsWhenTheDecoderStopsEarly) {
  const std::string bytes = manyCommands();
  for (int taken : {0, 1, 700}) {
    dem::DemoFile file;
    file.openMemory(span(bytes));
    ASSERT_TRUE(file.checkMagic());
    dem::ReadAhead ahead(file, wanted);
    dem::Command cmd;
    for (int i = 0; i < taken; ++i) ASSERT_TRUE(ahead.next(cmd));
  }  // each reader is stopped and joined here, full queue or not
}

}  // namespace
