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
// Flushes the file's data to the disk (fsync / FlushFileBuffers).
std::error_code flush(NativeFile file);
// Closes `file` whatever happens; the error tells whether data may be lost.
std::error_code close(NativeFile file);

// Renames `from` over `to` and makes the rename itself durable: on Linux the
// folder is flushed after the rename; on Windows the move is made with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH. The error is the
// rename's: once the new file is in place the write has happened, and a
// failed folder flush (a failing disk, which the next write will meet) is
// not reported as if the old file were still there.
std::error_code replaceDurably(const std::filesystem::path& from, const std::filesystem::path& to);
// The same rename without waiting for the disk.
std::error_code replace(const std::filesystem::path& from, const std::filesystem::path& to);

// The whole content of the file at `path`; errc::file_too_large, with
// nothing read, when it holds more than `maxBytes`.
std::error_code readAll(const std::filesystem::path& path, std::string& content,
                        uint64_t maxBytes);

// Creates one folder, owner-only (0700); errc::file_exists when the name is
// taken (by a folder or anything else).
std::error_code makeDir(const std::filesystem::path& path);

}  // namespace kestrum::privatefile
