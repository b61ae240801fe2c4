// What a demo's name can lead to on Linux besides a file: a FIFO put in its
// place after the folder was listed must fail the open, not hold it.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "parser/parser.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(DemoOpen, OnlyARegularFileIsRead) {
  kestrum::testing::TempFolder dir;
  const fs::path fifo = dir / "swapped.dem";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir / "folder.dem");

  struct Case {
    const char* name;
    fs::path path;
    std::string message;
  };
  const Case cases[] = {
      {"a FIFO", fifo, "failed to open file: open " + fifo.string() + ": not a regular file"},
      {"a folder", dir / "folder.dem",
       "failed to open file: open " + (dir / "folder.dem").string() + ": Is a directory"},
  };
  for (const Case& c : cases) {
    auto parsed = std::async(std::launch::async, [&] { return dem::parseFile(c.path.string(), {}, {}); });
    if (parsed.wait_for(10s) != std::future_status::ready) {
      // A writer lets a blocked open go on, so that the test can end.
      std::ofstream unblock(fifo);
      FAIL() << c.name << ": the open waited";
    }
    const kestrum::Status result = parsed.get();
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().message(), c.message) << c.name;
  }
}

}  // namespace
