// Files the program hands to the user in a folder others may write to (the
// clip files, their text beside them, the reel): each is made under a name
// nobody held before, and never through a link planted at that name. When
// the name is taken the next free one is used: "<stem> (2)<extension>",
// "<stem> (3)<extension>", ...
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "base/error.h"
#include "platform/file_io.h"

namespace kestrum::fileio {

// Creates `path` for writing as a new file, owner read/write only. A name
// that exists in any form (a file, a folder, a link even to nothing) fails
// with errc::file_exists and is left alone: O_CREAT|O_EXCL|O_NOFOLLOW on
// Linux, CREATE_NEW acting on a reparse point itself on Windows.
std::error_code createNew(const std::filesystem::path& path, NativeFile& file);

// Renames `from` to `to` only when nothing is at `to`, not even a link:
// errc::file_exists otherwise, and `from` stays. Both in one folder's
// file system.
std::error_code moveToNewName(const std::filesystem::path& from, const std::filesystem::path& to);

// The n-th name tried for stem + extension in `folder`: n 1 is the name
// itself, n 2 "<stem> (2)<extension>".
std::filesystem::path numberedName(const std::filesystem::path& folder, std::string_view stem,
                                   std::string_view extension, int n);

}  // namespace kestrum::fileio

namespace kestrum {

// Writes `content` into a new file "<stem><extension>" in `folder` (UTF-8),
// or the next free name. Answers the path written (UTF-8). A failure names
// the path.
Result<std::string> writeNewFile(const std::string& folder, std::string_view stem,
                                 std::string_view extension, std::string_view content);

// Moves the finished file `from` to "<stem><extension>" in `folder`, or the
// next free name, never over anything. Answers the path it now has.
Result<std::string> moveToFreeName(const std::string& from, const std::string& folder,
                                   std::string_view stem, std::string_view extension);

}  // namespace kestrum
