// Lexical path rules shared by the folder listing and the saved folders.
//
// Stored paths are UTF-8 text. The product's paths are Windows paths: drive
// letters ("C:\demos") and network shares ("\\host\share\demos"), with '\'
// written as the separator and '/' accepted as one. The Linux build keeps the
// same rules with its own separator: only '/' separates, a path is absolute
// when it starts with '/', and there are no volume names. Both styles are
// implemented on every platform so that each can be tested anywhere;
// kNativeStyle is the one the running program uses.
//
// Nothing here touches the file system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrum {

enum class PathStyle { windows, posix };

#ifdef _WIN32
inline constexpr PathStyle kNativeStyle = PathStyle::windows;
#else
inline constexpr PathStyle kNativeStyle = PathStyle::posix;
#endif

// The shortest path naming the same file by lexical processing alone:
// separators made the style's own, repeated separators merged, "." elements
// removed, ".." resolved against the element before it (and dropped right
// after a root), a trailing separator removed except on a root. An empty
// path becomes ".". A Windows volume ("C:", "\\host\share") is kept as
// written apart from its separators.
std::string cleanPath(std::string_view path, PathStyle style = kNativeStyle);

// `folder` and `name` joined by one separator and cleaned; an empty folder
// gives the cleaned name.
std::string joinPath(std::string_view folder, std::string_view name,
                     PathStyle style = kNativeStyle);

// Windows: a drive letter with a root separator ("C:\x") or a network path
// ("\\host\share"). Posix: a leading '/'.
bool isAbsolutePath(std::string_view path, PathStyle style = kNativeStyle);

// The last element of `path`: what follows its last '/' or '\', or its drive
// prefix such as "C:" ("C:a.dem" gives "a.dem"); the whole path when it has
// neither. Both separators count on either style, since the names shown are
// those of Windows paths. "demos\" gives "".
std::string_view lastPathElement(std::string_view path);

// The part of `name` from its last '.' to the end, or "" when there is none.
// A '.' followed later by '/' or '\' does not count, on either style.
std::string_view pathExtension(std::string_view name);

// True when the extension is ".dem" in any letter case (".DEM", ".Dem").
bool hasDemoExtension(std::string_view name);

// Conversions between stored UTF-8 text and std::filesystem paths. A plain
// std::string would be read in the ANSI code page on Windows.
std::filesystem::path toFsPath(std::string_view utf8);
std::string fromFsPath(const std::filesystem::path& path);

}  // namespace kestrum
