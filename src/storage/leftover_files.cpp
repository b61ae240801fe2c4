#include "storage/leftover_files.h"

#include <system_error>

#include "base/path_rules.h"
#include "json/json_file.h"
#include "platform/file_io.h"

namespace kestrum {

namespace fs = std::filesystem;

fs::file_time_type notAfter(fs::file_time_type modified, fs::file_time_type now) {
  return modified > now ? now : modified;
}

bool removeIfLeftover(const fs::directory_entry& entry, fs::file_time_type now) {
  if (!isReplacementTemporary(fromFsPath(entry.path().filename()))) return false;
  std::error_code statusError;
  if (entry.symlink_status(statusError).type() != fs::file_type::regular) return false;
  std::error_code timeError;
  const fs::file_time_type modified = entry.last_write_time(timeError);
  if (timeError || now - notAfter(modified, now) <= kLeftoverAge) return false;
  return !fileio::removeFile(entry.path());
}

size_t removeLeftoverFiles(const fs::path& folder, fs::file_time_type now) {
  size_t removed = 0;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (removeIfLeftover(*it, now)) ++removed;
  }
  return removed;
}

}  // namespace kestrum
