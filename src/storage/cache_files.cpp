#include "storage/cache_files.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <system_error>

#include "base/path_rules.h"
#include "storage/leftover_files.h"

namespace kestrum {
namespace {

constexpr std::string_view kExtension = ".json";

// The identifier an entry's name spells, or nothing for any other name.
std::optional<DemoID> entryID(const std::filesystem::path& name) {
  const std::string text = fromFsPath(name);
  if (!text.ends_with(kExtension)) return std::nullopt;
  return DemoID::from(std::string_view(text).substr(0, text.size() - kExtension.size()));
}

}  // namespace

std::vector<CacheFile> listCacheFiles(
    const std::filesystem::path& folder, std::filesystem::file_time_type now,
    const std::function<void(const std::filesystem::directory_entry&)>& others) {
  namespace fs = std::filesystem;
  std::vector<CacheFile> files;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::optional<DemoID> id = entryID(it->path().filename());
    if (!id) {
      if (others) others(*it);
      continue;
    }
    // The entry itself: a link named like an entry is not ours to remove.
    std::error_code statusError;
    if (it->symlink_status(statusError).type() != fs::file_type::regular) continue;
    std::error_code sizeError;
    std::error_code timeError;
    const uint64_t bytes = it->file_size(sizeError);
    const fs::file_time_type used = it->last_write_time(timeError);
    if (sizeError || timeError) continue;
    files.push_back({std::move(*id), bytes, notAfter(used, now)});
  }
  return files;
}

std::vector<CacheFile> leastRecentlyUsedBeyond(std::vector<CacheFile> files, uint64_t targetBytes) {
  uint64_t total = 0;
  for (const CacheFile& file : files) total += file.bytes;
  if (total <= targetBytes) return {};
  std::ranges::sort(files, [](const CacheFile& a, const CacheFile& b) {
    return a.used != b.used ? a.used < b.used : a.id < b.id;
  });
  size_t count = 0;
  while (count < files.size() && total > targetBytes) total -= files[count++].bytes;
  files.erase(files.begin() + static_cast<std::ptrdiff_t>(count), files.end());
  return files;
}

}  // namespace kestrum
