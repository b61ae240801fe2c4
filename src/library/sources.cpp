#include "library/sources.h"

#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>
#include <type_traits>
#include <utility>

#include "base/hex.h"
#include "base/path_rules.h"
#include "base/unicode_case.h"
#include "platform/file_status.h"

namespace kestrum {
namespace {

struct FolderEntry {
  std::string name;
  bool folder = false;
};

// The entry's name as UTF-8, or nothing when the system's name has no UTF-8
// spelling: on Windows a name may hold a UTF-16 surrogate without its
// partner, which no text of ours can name again. Such an entry is left out
// like one that cannot be examined; the rest of the folder is listed.
template <class Path>
std::optional<std::string> entryName(const Path& name) {
  if constexpr (std::is_same_v<typename Path::value_type, wchar_t>) {
    const auto& wide = name.native();
    for (size_t i = 0; i < wide.size(); ++i) {
      const auto unit = static_cast<uint32_t>(wide[i]);
      if (unit >= 0xDC00 && unit <= 0xDFFF) return std::nullopt;
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        const bool paired = i + 1 < wide.size() && static_cast<uint32_t>(wide[i + 1]) >= 0xDC00 &&
                            static_cast<uint32_t>(wide[i + 1]) <= 0xDFFF;
        if (!paired) return std::nullopt;
        ++i;
      }
    }
  }
  return fromFsPath(name);
}

// The folder's entries sorted by name, as the listing's order is not fixed
// by the system.
Result<std::vector<FolderEntry>> readFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(toFsPath(folder), ec);
  std::vector<FolderEntry> entries;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code statusError;
    // The entry itself, not what a link points to: a link to a folder is
    // examined (and dropped) with the other non-regular files later.
    const bool folderEntry = it->symlink_status(statusError).type() == fs::file_type::directory;
    std::optional<std::string> name = entryName(it->path().filename());
    if (name) entries.push_back({std::move(*name), folderEntry});
  }
  if (ec) return fail(Error::system("open", folder, ec));
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace

DemoID demoIdentifier(std::string_view path, int64_t size, int64_t modifiedNs) {
  std::string text = "v1";
  text.push_back('\0');
  text.append(path);
  text.push_back('\0');
  text.append(std::to_string(size));
  text.push_back('\0');
  text.append(std::to_string(modifiedNs));

  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return *DemoID::from(encodeHex(std::span<const uint8_t>(digest, 16)));  // 32 hex digits
}

Result<std::vector<Source>> listSources(const std::string& folder) {
  if (folder.empty()) return std::vector<Source>{};
  auto entries = readFolder(folder);
  if (!entries) return fail(Error::wrap(kOpenFolderFailed, std::move(entries).error()));

  std::vector<std::pair<std::string, Source>> found;  // lower-cased name, source
  for (const FolderEntry& entry : *entries) {
    if (entry.folder || !hasDemoExtension(entry.name)) continue;
    std::string path = joinPath(folder, entry.name);
    const auto status = statFollowingLinks(path);
    if (!status || !status->regular) continue;
    Source source;
    source.ID = demoIdentifier(path, status->size, status->modifiedNs);
    source.Name = entry.name;
    source.Path = std::move(path);
    found.emplace_back(toLowerText(entry.name), std::move(source));
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  std::vector<Source> sources;
  sources.reserve(found.size());
  for (auto& [lowered, source] : found) sources.push_back(std::move(source));
  return sources;
}

}  // namespace kestrum
