// The program's one home for file work the standard library cannot do as
// required: create a file exclusively or truncate it, owner-only; learn the
// precise error of a write, a flush or a close; replace a file durably;
// make owner-only folders. file_io_linux.cpp and file_io_windows.cpp hold
// the two sides; the JSON files, the written reports and scripts and the
// update's staging files all go through here.
//
// Errors come back as codes in the generic category where one fits ("not
// found", "exists", "access denied"), so that callers test them the same way
// on both systems; callers add the operation and the path to their message.
// Windows has no mode bits: files under the user's own folders are private
// to the user already, so "owner-only" is the Linux mode 0600 (0700 for an
// executable or a folder).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace kestrum::fileio {

// A file descriptor, or a Windows HANDLE's bits.
using NativeFile = intptr_t;

// Who may run a new file: nobody, or its owner (a staged executable).
enum class Runnable { no, byOwner };

// Creates `path` for writing; fails with errc::file_exists when the name is
// taken. Owner read/write only (0600), or 0700 when `runnable` says so.
std::error_code createExclusive(const std::filesystem::path& path, NativeFile& file,
                                Runnable runnable = Runnable::no);
// Creates `path` for writing or empties the file there, owner read/write
// only (an existing file's wider permissions are narrowed to 0600).
std::error_code createOrTruncate(const std::filesystem::path& path, NativeFile& file);
// Opens `path` for reading; others may read it meanwhile.
std::error_code openForReading(const std::filesystem::path& path, NativeFile& file);

std::error_code writeAll(NativeFile file, std::string_view data);
// Reads up to buffer.size() bytes into `buffer`; `got` 0 is the end.
std::error_code readSome(NativeFile file, std::span<char> buffer, size_t& got);
// Flushes the file's data to the disk (fsync / FlushFileBuffers).
std::error_code flush(NativeFile file);
// Closes `file` whatever happens; the error tells whether data may be lost.
std::error_code close(NativeFile file);

// The whole content of the file at `path`; errc::file_too_large, with
// nothing read, when it holds more than `maxBytes` (also when it grows past
// that while being read). A writer may rename over the file meanwhile.
std::error_code readAll(const std::filesystem::path& path, std::string& content,
                        uint64_t maxBytes);

// Renames `from` over `to` and makes the rename itself durable: on Linux the
// folder is flushed after the rename; on Windows the move is made with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH. The error is the
// rename's: once the new file is in place the write has happened, and a
// failed folder flush (a failing disk, which the next write will meet) is
// not reported as if the old file were still there.
std::error_code replaceDurably(const std::filesystem::path& from, const std::filesystem::path& to);
// The same rename without waiting for the disk.
std::error_code replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Creates one folder, owner-only (0700); errc::file_exists when the name is
// taken (by a folder or anything else).
std::error_code makeDir(const std::filesystem::path& path);

// Removes one file, or one empty folder.
std::error_code removeFile(const std::filesystem::path& path);
std::error_code removeEmptyDir(const std::filesystem::path& path);

// Sets the file's modification time to now, its content untouched. Others
// may read, write, rename or remove the file meanwhile: on Windows the file
// is opened for its attributes only, sharing everything, so a reader that
// opens it at the same moment is never refused.
std::error_code touch(const std::filesystem::path& path);

}  // namespace kestrum::fileio
