#include "platform/owner_file.h"

#include <system_error>

#include "base/path_rules.h"
#include "platform/file_io.h"

namespace kestrum {

Status writeOwnerFile(const std::string& path, std::string_view content) {
  fileio::NativeFile file = 0;
  std::error_code error = fileio::createOrTruncate(toFsPath(path), file);
  if (error) return fail(Error::system("write", path, error));
  error = fileio::writeAll(file, content);
  const std::error_code closed = fileio::close(file);
  if (!error) error = closed;
  if (error) return fail(Error::system("write", path, error));
  return {};
}

}  // namespace kestrum
