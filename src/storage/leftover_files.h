// Temporary files that cut-short writes left behind. The sessions file and
// the cache files are written by replacement (json_file.h); when the
// program closes or crashes during such a write, its temporary file stays,
// and nothing else would ever remove it.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>

namespace kestrum {

// A write takes milliseconds; a temporary file this old is no write's.
inline constexpr std::chrono::hours kLeftoverAge{1};

// A modification time as the upkeep reads it: one in the future (a clock
// set back, a file from another machine) counts as `now`, so that it is
// neither older nor more recently used than anything written now.
std::filesystem::file_time_type notAfter(std::filesystem::file_time_type modified,
                                         std::filesystem::file_time_type now);

// Removes `entry` (of a folder being listed) when it is one of the
// writer's temporary files and its modification time is more than
// kLeftoverAge before `now`; whether it removed it. Only a regular file of
// that name pattern: links, folders and every other name are left alone,
// and so is anything it cannot examine or remove.
bool removeIfLeftover(const std::filesystem::directory_entry& entry,
                      std::filesystem::file_time_type now);

// removeIfLeftover on each entry directly in `folder`; returns how many it
// removed.
size_t removeLeftoverFiles(const std::filesystem::path& folder,
                           std::filesystem::file_time_type now);

}  // namespace kestrum
