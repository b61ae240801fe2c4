// The outer layer: header, command framing, compression, and the two error
// wrappers of parseFile.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "parser/demo_parser.h"
#include "demo_builder.h"

namespace {

using demtest::DemoBuilder;

std::span<const uint8_t> span(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

std::string minimalDemo() {
  DemoBuilder b;
  b.signon("de_frame", {});
  b.tick(1, nullptr);
  b.stop(1);
  return b.bytes();
}

kestrum::Status parse(const std::string& bytes, int* headers = nullptr) {
  dem::DemoParser parser(dem::Settings{});
  return parser.runMemory(span(bytes), [&](dem::Parser& p) {
    p.onFileHeader([&](const dem::FileHeader&) {
      if (headers) ++*headers;
    });
  });
}

TEST(Framing, AMinimalDemoParses) {
  int headers = 0;
  auto s = parse(minimalDemo(), &headers);
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_EQ(headers, 1);
}

TEST(Framing, BrokenFramesAreErrorsNotCrashes) {
  const std::string good = minimalDemo();
  std::string badSnappy = good;
  {
    // A compressed command whose snappy block claims more than it holds.
    DemoBuilder b;
    b.command(dem::kDemPacket | dem::kDemIsCompressed, 1, "\xff\xff\xff\xff\x0f" "abc");
    badSnappy = b.bytes();
  }
  std::string hugeSize = std::string(dem::kDemoMagic, 8) + std::string(8, '\0') + "\x07\x01\xff\xff\xff\xff\x0f";
  struct Case {
    const char* name;
    std::string bytes;
    const char* cause;
  };
  const Case cases[] = {
      {"empty file", "", "file too short for a demo header"},
      {"short header", good.substr(0, 10), "file too short for a demo header"},
      {"CS:GO demo", "HL2DEMO" + std::string(20, '\0'), "not a CS2 demo (bad magic)"},
      {"header only", good.substr(0, 16), "the demo ends before its stop command (truncated file)"},
      {"cut inside a command header", good.substr(0, 17), "truncated command header"},
      {"cut inside a payload", good.substr(0, good.size() - 30), "command payload runs past the end of the file"},
      {"size larger than the file", hugeSize, "command payload runs past the end of the file"},
      {"corrupt compression", badSnappy, "corrupt compressed command"},
  };
  for (const auto& c : cases) {
    auto s = parse(c.bytes);
    ASSERT_FALSE(s) << c.name;
    EXPECT_EQ(s.error().message(), c.cause) << c.name;
  }
}

TEST(Framing, UnknownCommandsAreSkipped) {
  DemoBuilder b;
  b.signon("de_frame", {});
  b.command(18, 1, "recovery data we do not read");
  b.command(42, 1, "a command number from the future");
  b.stop(1);
  auto s = parse(b.bytes());
  EXPECT_TRUE(s) << s.error().message();
}

TEST(Framing, ParseFileWrapsOpenAndParseErrors) {
  auto dir = std::filesystem::temp_directory_path() / "dem-framing-test";
  std::filesystem::create_directories(dir);
  auto missing = dem::parseFile((dir / "missing.dem").string(), {}, {});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().message().starts_with("failed to open file: "));
  EXPECT_TRUE(missing.error().isNotFound());

  auto bad = dir / "bad.dem";
  std::ofstream(bad, std::ios::binary) << "HL2DEMO";
  auto s = dem::parseFile(bad.string(), {}, {});
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message(), "failed to parse demo: file too short for a demo header");
  ASSERT_NE(s.error().cause(), nullptr);
  EXPECT_EQ(s.error().cause()->message(), "file too short for a demo header");

  auto good = dir / "good.dem";
  std::ofstream(good, std::ios::binary) << minimalDemo();
  bool setupCalled = false;
  auto ok = dem::parseFile(good.string(), {}, [&](dem::Parser&) { setupCalled = true; });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(setupCalled);
  std::filesystem::remove_all(dir);
}

}  // namespace
