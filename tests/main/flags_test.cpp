#include "main/flags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrum {
namespace {

using Args = std::vector<std::string>;

Flags with(auto set) {
  Flags f;
  set(f);
  return f;
}

struct Accepted {
  const char* name;
  Args args;
  Flags want;
};

TEST(ParseFlags, AcceptsTheCommonForms) {
  const Accepted cases[] = {
      {"none", {}, {}},
      {"bool alone", {"-serve"}, with([](Flags& f) { f.serve = true; })},
      {"double dash", {"--version"}, with([](Flags& f) { f.version = true; })},
      {"bool =false", {"-serve=false"}, {}},
      {"bool =true", {"-serve=true", "-version=1"},
       with([](Flags& f) { f.serve = f.version = true; })},
      {"last one wins", {"-version", "-version=false"}, {}},
      {"text as next argument", {"-data", "C:\\Users\\me\\Kestrum"},
       with([](Flags& f) { f.data = "C:\\Users\\me\\Kestrum"; })},
      {"text after =", {"--parse=D:\\demos\\match.dem"},
       with([](Flags& f) { f.parse = "D:\\demos\\match.dem"; })},
      {"value keeps later =", {"-data=a=b"}, with([](Flags& f) { f.data = "a=b"; })},
      {"empty text", {"-parse="}, {}},
      {"next argument taken even if dashed", {"-data", "-serve"},
       with([](Flags& f) { f.data = "-serve"; })},
      {"number", {"-update-parent", "640"}, with([](Flags& f) { f.updateParent = 640; })},
      {"number, hexadecimal", {"-update-parent=0x1F"},
       with([](Flags& f) { f.updateParent = 31; })},
      {"number, largest", {"-update-parent=18446744073709551615"},
       with([](Flags& f) { f.updateParent = UINT64_MAX; })},
      {"all update flags",
       {"-update-install", "C:\\k\\cs2-kestrum.exe", "-update-parent=12", "-data", "d",
        "-update-ready-event", "Local\\CS2KestrumReady-x", "-update-cleanup", "C:\\k\\s"},
       with([](Flags& f) {
         f.updateInstall = "C:\\k\\cs2-kestrum.exe";
         f.updateParent = 12;
         f.data = "d";
         f.updateReadyEvent = "Local\\CS2KestrumReady-x";
         f.updateCleanup = "C:\\k\\s";
       })},
      // Parsing ends at the first non-flag and after "--"; the rest is ignored.
      {"stray argument stops", {"stray", "-version"}, {}},
      {"lone dash stops", {"-", "-version"}, {}},
      {"empty argument stops", {"", "-version"}, {}},
      {"double dash stops", {"-serve", "--", "-version"}, with([](Flags& f) { f.serve = true; })},
      {"bool takes no next argument", {"-serve", "false", "-version"},
       with([](Flags& f) { f.serve = true; })},
  };
  for (const Accepted& c : cases) {
    auto got = parseFlags(c.args);
    ASSERT_TRUE(got.has_value()) << c.name << ": " << got.error().complaint;
    EXPECT_EQ(*got, c.want) << c.name;
  }
}

struct Rejected {
  Args args;
  std::string mention;  // the complaint must name the culprit
};

TEST(ParseFlags, RejectsUnknownFlagsAndBadValues) {
  const Rejected cases[] = {
      {{"-bogus"}, "-bogus"},
      {{"-version", "--Serve"}, "-Serve"},
      {{"-update-parent=abc"}, "abc"},
      {{"-update-parent", "-1"}, "-1"},
      {{"-update-parent= 1"}, " 1"},
      {{"-update-parent="}, "-update-parent"},
      {{"-update-parent=18446744073709551616"}, "18446744073709551616"},
      {{"-update-parent=0x"}, "0x"},
      {{"-serve=yes"}, "yes"},
      {{"-serve="}, "-serve"},
      {{"-data"}, "-data"},
      {{"---serve"}, "---serve"},
      {{"-=x"}, "-=x"},
  };
  for (const Rejected& c : cases) {
    auto got = parseFlags(c.args);
    ASSERT_FALSE(got.has_value()) << c.args[0];
    EXPECT_FALSE(got.error().help) << c.args[0];
    EXPECT_NE(got.error().complaint.find(c.mention), std::string::npos)
        << c.args[0] << " -> " << got.error().complaint;
  }
}

TEST(ParseFlags, HelpIsAskedForNotAnError) {
  for (const Args& args : {Args{"-h"}, Args{"-help"}, Args{"--help"}, Args{"-serve", "-h=1"}}) {
    auto got = parseFlags(args);
    ASSERT_FALSE(got.has_value()) << args.back();
    EXPECT_TRUE(got.error().help) << args.back();
  }
  // Only flags before the help count.
  auto bad = parseFlags(Args{"-bogus", "-h"});
  ASSERT_FALSE(bad.has_value());
  EXPECT_FALSE(bad.error().help);
}

TEST(UsageText, ListsEveryFlagWithItsUsage) {
  const std::pair<const char*, const char*> flags[] = {
      {"-serve", "показать интерфейс в браузере"},
      {"-data", "папка локальных данных"},
      {"-parse", "разобрать указанный .dem и вывести JSON"},
      {"-version", "вывести номер версии Kestrum"},
      {"-update-install", "внутренний аргумент установки обновления"},
      {"-update-parent", "внутренний аргумент установки обновления"},
      {"-update-ready-event", "внутренний аргумент установки обновления"},
      {"-update-cleanup", "внутренний аргумент установки обновления"},
  };
  const std::string usage = usageText(Language::Russian);
  std::size_t at = 0;
  for (auto [name, text] : flags) {
    at = usage.find(std::string("  ") + name, at);
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_NE(usage.find(text, at), std::string::npos) << name;
  }
  EXPECT_EQ(usage.back(), '\n');
}

// The usage is written before any page exists, in the system's language.
TEST(UsageText, SpeaksTheLanguageAsked) {
  const std::string english = usageText(Language::English);
  EXPECT_TRUE(english.starts_with("Usage of cs2-kestrum:\n  -serve\n    \tshow the interface in a browser\n"))
      << english;
  EXPECT_NE(english.find("-update-cleanup string\n    \tinternal argument of the update install\n"),
            std::string::npos);
  EXPECT_EQ(english.find("показать"), std::string::npos);
  EXPECT_NE(usageText(Language::Russian).find("показать интерфейс в браузере"), std::string::npos);
}

}  // namespace
}  // namespace kestrum
