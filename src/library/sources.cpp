#include "library/sources.h"

#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>
#include <utility>

#include "base/hex.h"
#include "base/path_rules.h"
#include "base/unicode_case.h"
#include "platform/file_status.h"
#ifdef _WIN32
#include "platform/wide_text_windows.h"
#endif

namespace kestrum {
namespace {

struct FolderEntry {
  std::string name;
  bool folder = false;
  bool link = false;  // a symbolic link, whatever it points to
};

// The entry's name as UTF-8, or nothing when the system's name has no UTF-8
// spelling: on Windows a name may hold a UTF-16 surrogate without its
// partner, which no text of ours can name again. Such an entry is left out
// like one that cannot be examined; the rest of the folder is listed.
std::optional<std::string> entryName(const std::filesystem::path& name) {
#ifdef _WIN32
  if (!wellFormedUtf16(name.native())) return std::nullopt;
#endif
  return fromFsPath(name);
}

// The folder's entries in the system's order, which is not fixed: the
// listing sorts the demos it keeps.
Result<std::vector<FolderEntry>> readFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(toFsPath(folder), ec);
  std::vector<FolderEntry> entries;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code statusError;
    // The entry itself, not what a link points to: a link to a folder is
    // examined (and dropped) with the other non-regular files later. Both
    // answer from the listing's own type where the system gives one, with
    // no status call per entry.
    const bool link = it->is_symlink(statusError);
    const bool folderEntry = !link && it->is_directory(statusError);
    std::optional<std::string> name = entryName(it->path().filename());
    if (name) entries.push_back({std::move(*name), folderEntry, link});
  }
  if (ec) return fail(Error::system("open", folder, ec));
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
  KESTRUM_TRY_ASSIGN(const auto listing, listSourcesAgain(folder, nullptr));
  return listing->sources;
}

Result<std::shared_ptr<const FolderListing>> listSourcesAgain(
    const std::string& folder, std::shared_ptr<const FolderListing> previous) {
  if (previous && previous->folder != folder) previous = nullptr;
  auto listing = std::make_shared<FolderListing>();
  listing->folder = folder;
  if (folder.empty()) return listing;
  auto entries = readFolder(folder);
  if (!entries) return fail(Error::wrap(Message::OpenFolderFailed, std::move(entries).error()));

  // Every demo file examined; a path is joined only for a file the
  // previous listing did not hold.
  struct Examined {
    const FolderEntry* entry;
    const Source* known;  // its Source in `previous`, unchanged since
    std::string path;     // when not known
    FileStatus status;
  };
  std::vector<Examined> examined;
  size_t unchanged = 0;
  bool linkedDemos = false;
  const FolderFiles files(folder);
  for (const FolderEntry& entry : *entries) {
    if (entry.folder || !hasDemoExtension(entry.name)) continue;
    linkedDemos = linkedDemos || entry.link;
    const FolderListing::Examined* before = nullptr;
    if (previous) {
      const auto it = previous->byName.find(entry.name);
      if (it != previous->byName.end()) before = &it->second;
    }
    // A listing joins the same path for the same folder and name.
    std::string path = before ? std::string() : joinPath(folder, entry.name);
    const std::string& examinedPath = before ? previous->sources[before->index].Path : path;
    const auto status = files.statFollowingLinks(entry.name, examinedPath);
    if (!status || !status->regular) continue;
    linkedDemos = linkedDemos || status->names > 1;
    const bool same = before && before->size == status->size && before->modifiedNs == status->modifiedNs;
    if (same) ++unchanged;
    if (before && !same) path = examinedPath;
    examined.push_back({&entry, same ? &previous->sources[before->index] : nullptr, std::move(path), *status});
  }
  // Nothing changed, came or went: the same demos in the same order.
  if (previous && unchanged == examined.size() && unchanged == previous->sources.size() &&
      linkedDemos == previous->linkedDemos) {
    return previous;
  }
  listing->linkedDemos = linkedDemos;

  std::vector<std::pair<std::string, size_t>> order;  // lower-cased name, index in `examined`
  order.reserve(examined.size());
  for (size_t i = 0; i < examined.size(); ++i) order.emplace_back(toLowerText(examined[i].entry->name), i);
  // By lower-cased name; names equal when lower-cased keep the order of
  // their own bytes, as a stable sort of a listing by name would.
  std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return examined[a.second].entry->name < examined[b.second].entry->name;
  });

  listing->sources.reserve(examined.size());
  for (const auto& [lowered, i] : order) {
    Examined& file = examined[i];
    Source source;
    if (file.known) {
      source = *file.known;
    } else {
      source.ID = demoIdentifier(file.path, file.status.size, file.status.modifiedNs);
      source.Name = file.entry->name;
      source.Path = std::move(file.path);
      source.ModifiedNs = file.status.modifiedNs;
    }
    listing->byName.insert_or_assign(
        source.Name, FolderListing::Examined{listing->sources.size(), file.status.size, file.status.modifiedNs});
    listing->sources.push_back(std::move(source));
  }
  return listing;
}

}  // namespace kestrum
