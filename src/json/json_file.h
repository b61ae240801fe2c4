// JSON files: written by replacement, so a reader (or a crash) never sees a
// half-written file, and read back with the reading rules of json.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.h"
#include "json/json.h"

namespace kestrum {

// The largest JSON file read unless a caller asks for less: far above any
// real sessions file, and low enough that a corrupt or sparse file of any
// size fails cleanly instead of exhausting memory.
inline constexpr uint64_t kMaxJsonFileBytes = 1ull << 30;

// Replaces the file at `path` with `text`: a new temporary file
// ".moment-<digits>.tmp" is created exclusively, owner read/write only, in
// the target's own folder, written, flushed to the disk, closed and renamed
// over the target, and the rename itself is flushed (the folder on Linux,
// a write-through move on Windows). After a power cut the target thus
// holds either the old text or the new one, never an empty or torn file.
// Returns the write's error, else the close's, else the rename's (a failed
// write whose close also fails reports both, joined). On every path the
// temporary name is gone afterwards: a failure leaves the old file as it was.
//
// `rebuildable` files (a cache whose reader takes an unreadable file for a
// miss) skip both flushes: after a power cut such a file may be empty or
// torn, and meanwhile its writes do not make the flushes of the files that
// matter queue behind theirs.
enum class Durability { durable, rebuildable };

// Whether `fileName` (a name, not a path) has the form of writeFileReplacing's
// temporary files. One such file outlives its write only when the write was
// cut short: the process closed or crashed between creating and renaming it.
bool isReplacementTemporary(std::string_view fileName);

Status writeFileReplacing(const std::filesystem::path& path, std::string_view text,
                          Durability durability = Durability::durable);

// The whole content of the file at `path`. A missing file gives an error
// whose isNotFound() is true; a file larger than `maxBytes` one with the
// code errc::file_too_large, without reading it.
Result<std::string> readWholeFile(const std::filesystem::path& path,
                                  uint64_t maxBytes = kMaxJsonFileBytes);

// Creates `path` and every missing parent as owner-only folders (0700).
// An existing folder is fine; the system's error otherwise.
Status makePrivateDir(const std::filesystem::path& path);

// Writes `value` as JSON (json::encode) to `path` by replacement.
template <class T>
Status writeJSON(const std::filesystem::path& path, const T& value,
                 Durability durability = Durability::durable) {
  KESTRUM_TRY_ASSIGN(const std::string text, json::encode(value));
  return writeFileReplacing(path, text, durability);
}

// Reads the first JSON value of the file at `path` into `value`
// (json::decode: members absent from the file leave `value`'s fields as
// they were). A missing file gives an error whose isNotFound() is true, and
// leaves `value` untouched; so does a file larger than `maxBytes`, with
// errc::file_too_large.
template <class T>
Status readJSON(const std::filesystem::path& path, T& value,
                uint64_t maxBytes = kMaxJsonFileBytes) {
  KESTRUM_TRY_ASSIGN(const std::string text, readWholeFile(path, maxBytes));
  return json::decode(text, value);
}

}  // namespace kestrum
