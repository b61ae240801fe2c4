// The few file operations the JSON files need that the standard library
// cannot do as required (create a file exclusively, owner-only; owner-only
// folders) or cannot report precisely (the error of a write or a close).
// private_file_linux.cpp and private_file_windows.cpp hold the two sides.
// Errors come back as codes in the generic category where one fits, so that
// callers can test "not found" and "exists" the same way on both.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace kestrum::privatefile {

// A file descriptor, or a Windows HANDLE's bits.
using NativeFile = intptr_t;

// Creates `path` for writing; fails with errc::file_exists when the name is
// taken. Owner read/write only (0600).
std::error_code createExclusive(const std::filesystem::path& path, NativeFile& file);
std::error_code writeAll(NativeFile file, std::string_view data);
// Closes `file` whatever happens; the error tells whether data may be lost.
std::error_code close(NativeFile file);

// The whole content of the file at `path`.
std::error_code readAll(const std::filesystem::path& path, std::string& content);

// Creates one folder, owner-only (0700); errc::file_exists when the name is
// taken (by a folder or anything else).
std::error_code makeDir(const std::filesystem::path& path);

}  // namespace kestrum::privatefile
