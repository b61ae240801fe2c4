// A file name only Windows can have: a UTF-16 surrogate without its partner,
// which no UTF-8 text can spell.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "temp_folder.h"

namespace kestrum::testing {

// Creates the empty file "odd<U+D800>.dem" in `dir` and answers its path;
// nothing when the file system refuses the name.
inline std::optional<std::wstring> makeUnpairedSurrogateDemo(const TempFolder& dir) {
  const std::wstring odd = (dir.path() / L"odd").native() + L"\xD800.dem";
  const HANDLE h = CreateFileW(odd.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  CloseHandle(h);
  return odd;
}

}  // namespace kestrum::testing
