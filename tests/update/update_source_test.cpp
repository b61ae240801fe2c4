#include <gtest/gtest.h>

#include "update/update_source.h"
#include "update/update_url.h"

namespace kestrum {
namespace {

const std::string key(64, 'a');

TEST(UpdateSource, OnlyAPlainHttpsURLWithA32ByteKeyMakesASource) {
  struct Case {
    const char* name;
    std::string url;
    std::string key;
    bool made;
  };
  const Case cases[] = {
      {"plain", "https://updates.example.com/kestrum", key, true},
      {"with port", "https://updates.example.com:8443", key, true},
      {"trailing slash", "https://updates.example.com/kestrum/", key, true},
      {"scheme in capitals", "HTTPS://updates.example.com", key, true},
      {"upper-case key", "https://updates.example.com", std::string(64, 'F'), true},
      {"http", "http://updates.example.com", key, false},
      {"ftp", "ftp://updates.example.com", key, false},
      {"no scheme", "updates.example.com/kestrum", key, false},
      {"no host", "https:///kestrum", key, false},
      {"user information", "https://me@updates.example.com", key, false},
      {"query", "https://updates.example.com/?channel=beta", key, false},
      {"empty query", "https://updates.example.com/?", key, false},
      {"fragment", "https://updates.example.com/#x", key, false},
      {"port not a number", "https://updates.example.com:x/", key, false},
      {"space", "https://updates.example.com/a b", key, false},
      {"empty", "", key, false},
      {"key of 63 digits", "https://updates.example.com", std::string(63, 'a'), false},
      {"key of 66 digits", "https://updates.example.com", std::string(66, 'a'), false},
      {"key not hex", "https://updates.example.com", std::string(63, 'a') + "g", false},
      {"no key", "https://updates.example.com", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(makeUpdateSource(c.url, c.key).has_value(), c.made) << c.name;
  }
}

TEST(UpdateSource, TheDefaultBuildHasNone) {
  EXPECT_FALSE(configuredUpdateSource().has_value());
}

TEST(UpdateSource, FileNamesJoinTheBasePathAsOneElement) {
  struct Case {
    const char* base;
    const char* name;
    const char* address;
  };
  const Case cases[] = {
      {"https://u.example.com", "latest.json", "https://u.example.com/latest.json"},
      {"https://u.example.com/", "latest.json", "https://u.example.com/latest.json"},
      {"https://u.example.com:8443/a//b/", "latest.json", "https://u.example.com:8443/a/b/latest.json"},
      {"https://u.example.com/a/./b/../c", "CS2-Kestrum-1.2.3.exe",
       "https://u.example.com/a/c/CS2-Kestrum-1.2.3.exe"},
      {"https://u.example.com/a", "../../x.json", "https://u.example.com/x.json"},
  };
  for (const Case& c : cases) {
    const auto url = parseURL(c.base);
    ASSERT_TRUE(url) << c.base;
    EXPECT_EQ(joinURL(*url, c.name), c.address) << c.base;
  }
}

}  // namespace
}  // namespace kestrum
