// The program's application manifest, read back from the built executable
// as Windows reads it: resource 1 of type 24.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace kestrum {
namespace {

TEST(ProgramOnWindows, CarriesItsApplicationManifest) {
  const std::wstring program(KESTRUM_PROGRAM, KESTRUM_PROGRAM + std::char_traits<char>::length(KESTRUM_PROGRAM));
  HMODULE module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr) << GetLastError();
  std::string manifest;
  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    const HGLOBAL loaded = LoadResource(module, found);
    manifest.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
  }
  FreeLibrary(module);
  ASSERT_FALSE(manifest.empty()) << "no manifest resource";
  for (const char* entry : {
           "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2",
           "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>",
           "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
           "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",  // Windows 10 and 11
           "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>",  // Windows 8.1
           "<requestedExecutionLevel level=\"asInvoker\"",
       }) {
    EXPECT_NE(manifest.find(entry), std::string::npos) << entry;
  }
}

}  // namespace
}  // namespace kestrum
