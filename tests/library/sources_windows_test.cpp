// Names only Windows can have: a UTF-16 surrogate without its partner.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/path_rules.h"
#include "library/sources.h"
#include "temp_folder.h"

namespace kestrum {
namespace {

TEST(ListSources, NameWithAnUnpairedSurrogateDoesNotFailTheFolder) {
  testing::TempFolder dir;
  testing::writeFile(dir / "good.dem", "demo");
  const std::wstring odd = (dir.path() / L"odd").native() + L"\xD800.dem";
  const HANDLE h = CreateFileW(odd.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) GTEST_SKIP() << "this file system refuses the name";
  CloseHandle(h);

  const auto sources = listSources(fromFsPath(dir.path()));
  ASSERT_TRUE(sources) << sources.error().message();
  ASSERT_EQ(sources->size(), 1u);
  EXPECT_EQ((*sources)[0].Name, "good.dem");
  DeleteFileW(odd.c_str());
}

}  // namespace
}  // namespace kestrum
