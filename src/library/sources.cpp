#include "library/sources.h"

#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/file_status.h"
#include "base/path_rules.h"
#include "base/unicode_case.h"

namespace kestrum {
namespace {

struct FolderEntry {
  std::string name;
  bool folder = false;
};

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
    entries.push_back({fromFsPath(it->path().filename()), folderEntry});
  }
  if (ec) return fail(Error::system("open", folder, ec));
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

std::string toHex(const unsigned char* bytes, size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return out;
}

}  // namespace

std::string demoIdentifier(std::string_view path, int64_t size, int64_t modifiedNs) {
  std::string text = "v1";
  text.push_back('\0');
  text.append(path);
  text.push_back('\0');
  text.append(std::to_string(size));
  text.push_back('\0');
  text.append(std::to_string(modifiedNs));

  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return toHex(digest, 16);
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
