#include "main/run.h"

#include <gtest/gtest.h>

namespace kestrum {
namespace {

TEST(ChooseMode, FirstMatchingModeInOrder) {
  struct Case {
    const char* name;
    Flags flags;
    Mode want;
  };
  const Case cases[] = {
      {"nothing: the service", {}, Mode::service},
      {"-serve alone", {.serve = true}, Mode::service},
      {"version beats serve", {.serve = true, .version = true}, Mode::version},
      {"version beats parse", {.parse = "a.dem", .version = true}, Mode::version},
      {"parse", {.serve = true, .parse = "a.dem"}, Mode::parse},
      {"empty parse counts as absent", {.parse = ""}, Mode::service},
      {"update install beats all",
       {.serve = true, .parse = "a.dem", .version = true, .updateInstall = "C:\\k.exe"},
       Mode::installUpdate},
      {"other update flags alone: the service",
       {.updateParent = 7, .updateReadyEvent = "e", .updateCleanup = "c"}, Mode::service},
  };
  for (const Case& c : cases) EXPECT_EQ(chooseMode(c.flags), c.want) << c.name;
}

TEST(WritesToPrompt, OnlyTheModesThatPrintTakeTheConsole) {
  struct Case {
    const char* name;
    Flags flags;
    bool want;
  };
  const Case cases[] = {
      {"the window", {}, false},
      {"the window, with its update flags", {.updateReadyEvent = "e", .updateCleanup = "c"}, false},
      {"-serve prints the address", {.serve = true}, true},
      {"-version", {.version = true}, true},
      {"-parse", {.parse = "a.dem"}, true},
      {"update installation, whatever else is set", {.serve = true, .version = true, .updateInstall = "C:\\k.exe"},
       false},
  };
  for (const Case& c : cases) EXPECT_EQ(writesToPrompt(c.flags), c.want) << c.name;
}

}  // namespace
}  // namespace kestrum
