#include "game/script_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrum {
namespace {

// Only a line that is the mark alone (after its indent) takes the lines.
TEST(ScriptLines, ReplaceOnlyTheMarkLine) {
  const std::string lines = withScriptLines("// kestrum-lines", Language::English);
  ASSERT_TRUE(lines.starts_with("const LINES = {")) << lines;
  ASSERT_TRUE(lines.ends_with("};")) << lines;
  EXPECT_NE(lines.find(R"("clipOf":"Clip %s of %s")"), std::string::npos) << lines;

  const struct {
    const char* name;
    std::string script;
    std::string written;
  } cases[] = {
      {"indented, between lines", "{\n  // kestrum-lines\n  go();\n}\n", "{\n  " + lines + "\n  go();\n}\n"},
      {"named in a comment first", "// the \"// kestrum-lines\" line\n// kestrum-lines\n",
       "// the \"// kestrum-lines\" line\n" + lines + "\n"},
      {"more after the mark", "  // kestrum-lines here\n", "  // kestrum-lines here\n"},
      {"no mark", "'use strict';\n", "'use strict';\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(withScriptLines(c.script, Language::English), c.written) << c.name;
}

}  // namespace
}  // namespace kestrum
