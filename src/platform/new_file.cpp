#include "platform/new_file.h"

#include "base/path_rules.h"

namespace kestrum::fileio {

std::filesystem::path numberedName(const std::filesystem::path& folder, std::string_view stem,
                                   std::string_view extension, int n) {
  std::string name(stem);
  if (n > 1) name += " (" + std::to_string(n) + ")";
  name += extension;
  return folder / toFsPath(name);
}

}  // namespace kestrum::fileio

namespace kestrum {
namespace {

// More copies than anyone keeps of one clip: past this a folder is being
// filled on purpose, and the write gives up rather than loop on.
constexpr int kMostNumbers = 999;

}  // namespace

Result<std::string> writeNewFile(const std::string& folder, std::string_view stem,
                                 std::string_view extension, std::string_view content) {
  const std::filesystem::path base = toFsPath(folder);
  std::error_code error;
  for (int n = 1; n <= kMostNumbers; ++n) {
    const std::filesystem::path path = fileio::numberedName(base, stem, extension, n);
    fileio::NativeFile file = 0;
    error = fileio::createNew(path, file);
    if (error == std::errc::file_exists) continue;
    if (error) return fail(Error::system("create", fromFsPath(path), error));
    error = fileio::writeAll(file, content);
    const std::error_code closed = fileio::close(file);
    if (!error) error = closed;
    if (error) {
      // A file we made ourselves and could not fill: not left half written.
      (void)fileio::removeFile(path);
      return fail(Error::system("write", fromFsPath(path), error));
    }
    return fromFsPath(path);
  }
  return fail(Error::system("create", fromFsPath(fileio::numberedName(base, stem, extension, 1)),
                            std::make_error_code(std::errc::file_exists)));
}

Result<std::string> moveToFreeName(const std::string& from, const std::string& folder,
                                   std::string_view stem, std::string_view extension) {
  const std::filesystem::path base = toFsPath(folder);
  std::error_code error;
  for (int n = 1; n <= kMostNumbers; ++n) {
    const std::filesystem::path path = fileio::numberedName(base, stem, extension, n);
    error = fileio::moveToNewName(toFsPath(from), path);
    if (error == std::errc::file_exists) continue;
    if (error) return fail(Error::system("move", fromFsPath(path), error));
    return fromFsPath(path);
  }
  return fail(Error::system("move", fromFsPath(fileio::numberedName(base, stem, extension, 1)),
                            std::make_error_code(std::errc::file_exists)));
}

}  // namespace kestrum
