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

size_t removeLeftoverFiles(const fs::path& folder, fs::file_time_type now) {
  size_t removed = 0;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (!isReplacementTemporary(fromFsPath(it->path().filename()))) continue;
    std::error_code statusError;
    if (it->symlink_status(statusError).type() != fs::file_type::regular) continue;
    std::error_code timeError;
    const fs::file_time_type modified = it->last_write_time(timeError);
    if (timeError || now - notAfter(modified, now) <= kLeftoverAge) continue;
    if (!fileio::removeFile(it->path())) ++removed;
  }
  return removed;
}

}  // namespace kestrum
