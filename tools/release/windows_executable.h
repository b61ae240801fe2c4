// Whether a file is a 64-bit Windows executable, read from its headers: the
// "MZ" of the DOS header, the "PE\0\0" signature at the offset the DOS
// header names at 0x3C, and the COFF header's machine after it, AMD64
// (0x8664). The release tool signs nothing else: the program ships only so.
#pragma once

#include <string_view>

#include "base/error.h"

namespace kestrum::release {

// Succeeds for the bytes of a 64-bit Windows executable; otherwise fails
// with a short reason.
Status checkWindowsExecutable(std::string_view bytes);

}  // namespace kestrum::release
