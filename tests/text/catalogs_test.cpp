// Checks over the whole tree that no text escapes the catalogs: every
// message has both languages with the same marks, and no Cyrillic letter is
// left in the program's sources outside the Russian catalogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "text/message.h"

namespace kestrum {
namespace {

namespace fs = std::filesystem;

// The "%s" and "%w" marks of a text, in order.
std::string marksOf(std::string_view text) {
  std::string marks;
  for (size_t at = text.find('%'); at != std::string_view::npos && at + 1 < text.size();
       at = text.find('%', at + 1)) {
    if (text[at + 1] == 's' || text[at + 1] == 'w') marks += text.substr(at, 2);
  }
  return marks;
}

TEST(Catalogs, EveryMessageHasBothLanguagesWithTheSameMarks) {
  for (size_t i = 0; i < kMessageCount; ++i) {
    const auto message = static_cast<Message>(i);
    const std::string_view russian = messageText(message, Language::Russian);
    const std::string_view english = messageText(message, Language::English);
    EXPECT_FALSE(russian.empty()) << "message " << i;
    EXPECT_FALSE(english.empty()) << "message " << i << ": " << russian;
    EXPECT_EQ(marksOf(russian), marksOf(english)) << russian << " / " << english;
  }
}

TEST(Catalogs, MarksAreFoundInOrder) {
  EXPECT_EQ(marksOf("a %s b %w c"), "%s%w");
  EXPECT_EQ(marksOf("%w. x: %s"), "%w%s");
  EXPECT_EQ(marksOf("100% sure %d"), "");
}

// The Russian catalogs themselves.
constexpr std::string_view kRussianCatalogs[] = {"src/text/messages_ru.cpp", "web/app/lang/ru.js"};

constexpr std::string_view kCheckedExtensions[] = {".cpp", ".h",   ".in",   ".js",    ".mjs", ".html",
                                                   ".css", ".json", ".cmake", ".txt"};

bool startsWithAny(std::string_view path, std::span<const std::string_view> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return path.starts_with(p); });
}

// The text with its comments blanked out (line breaks kept, so that line
// numbers still hold): "//" and "/* */" outside string literals in code,
// "<!-- -->" in HTML, "#" lines in CMake files. Crude on purpose: it knows
// quotes, escapes and C++ raw strings, not regular expressions.
std::string withoutComments(const std::string& text, std::string_view extension) {
  std::string out = text;
  const auto blank = [&](size_t from, size_t to) {
    for (size_t i = from; i < to && i < out.size(); ++i) {
      if (out[i] != '\n') out[i] = ' ';
    }
  };
  if (extension == ".html") {
    for (size_t at = 0; (at = out.find("<!--", at)) != std::string::npos;) {
      const size_t end = out.find("-->", at);
      const size_t stop = end == std::string::npos ? out.size() : end + 3;
      blank(at, stop);
      at = stop;
    }
    return out;
  }
  if (extension == ".cmake" || extension == ".txt") {
    for (size_t at = 0; (at = out.find('#', at)) != std::string::npos;) {
      const size_t end = std::min(out.find('\n', at), out.size());
      blank(at, end);
      at = end;
    }
    return out;
  }
  if (extension == ".json") return out;

  const bool javascript = extension == ".js" || extension == ".mjs";
  for (size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
      const size_t end = std::min(out.find('\n', i), out.size());
      blank(i, end);
      i = end;
    } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
      const size_t end = out.find("*/", i + 2);
      const size_t stop = end == std::string::npos ? out.size() : end + 2;
      blank(i, stop);
      i = stop - 1;
    } else if (!javascript && c == 'R' && i + 1 < out.size() && out[i + 1] == '"') {
      const size_t open = out.find('(', i);
      if (open == std::string::npos) break;
      const std::string close = ")" + out.substr(i + 2, open - i - 2) + "\"";
      const size_t end = out.find(close, open);
      i = end == std::string::npos ? out.size() : end + close.size() - 1;
    } else if (c == '"' || c == '\'' || (javascript && c == '`')) {
      for (++i; i < out.size() && out[i] != c; ++i) {
        if (out[i] == '\\') ++i;
        // A lone apostrophe (a digit separator) ends at the line's end.
        if (c != '`' && i < out.size() && out[i] == '\n') break;
      }
    }
  }
  return out;
}

// A Cyrillic letter in UTF-8: U+0400 to U+04FF start with bytes D0 to D3.
bool holdsCyrillic(std::string_view line) {
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const auto lead = static_cast<unsigned char>(line[i]);
    const auto next = static_cast<unsigned char>(line[i + 1]);
    if (lead >= 0xD0 && lead <= 0xD3 && (next & 0xC0) == 0x80) return true;
  }
  return false;
}

TEST(Catalogs, NoCyrillicLeftOutsideTheRussianCatalogs) {
  const fs::path root = KESTRUM_SOURCE_DIR;
  std::vector<std::string> offending;  // "path:line: text"
  for (const char* top : {"src", "web"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      if (!entry.is_regular_file()) continue;
      const std::string extension = entry.path().extension().string();
      if (std::find(std::begin(kCheckedExtensions), std::end(kCheckedExtensions), extension) ==
          std::end(kCheckedExtensions)) {
        continue;
      }
      const std::string path = entry.path().lexically_relative(root).generic_string();
      if (startsWithAny(path, kRussianCatalogs)) continue;
      std::ifstream file(entry.path(), std::ios::binary);
      std::stringstream content;
      content << file.rdbuf();
      std::istringstream lines(withoutComments(content.str(), extension));
      int number = 0;
      for (std::string line; std::getline(lines, line);) {
        ++number;
        if (holdsCyrillic(line)) offending.push_back(path + ":" + std::to_string(number) + ": " + line);
      }
    }
  }
  std::string report;
  for (const std::string& line : offending) report += line + "\n";
  EXPECT_TRUE(offending.empty()) << "Cyrillic outside the Russian catalogs:\n" << report;
}

TEST(Catalogs, CommentsAreLeftOutOfTheCheck) {
  struct Case {
    const char* name;
    const char* extension;
    const char* text;
    bool cyrillic;
  };
  const Case cases[] = {
      {"line comment", ".cpp", "int a;  // \xD0\xB0\n", false},
      {"block comment", ".css", "/* \xD0\xB0\n \xD0\xB1 */ a {}", false},
      {"text in a string", ".cpp", "f(\"\xD0\xB0\");", true},
      {"slashes in a string", ".js", "f('http://x', '\xD0\xB0');", true},
      {"raw string", ".cpp", "R\"(//)\" \"\xD0\xB0\"", true},
      {"HTML comment", ".html", "<!-- \xD0\xB0 --><p>b</p>", false},
      {"HTML text", ".html", "<p>\xD0\xB0</p>", true},
      {"CMake comment", ".txt", "# \xD0\xB0\nadd_library(x)", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(holdsCyrillic(withoutComments(c.text, c.extension)), c.cyrillic) << c.name;
  }
}

}  // namespace
}  // namespace kestrum
