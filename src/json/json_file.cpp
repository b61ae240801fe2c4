#include "json/json_file.h"

#include <algorithm>
#include <random>
#include <type_traits>

#include "platform/file_io.h"

namespace kestrum {
namespace fs = std::filesystem;
namespace {

// A temporary file's name: the prefix, decimal digits, the suffix.
constexpr std::string_view kTemporaryPrefix = ".moment-";
constexpr std::string_view kTemporarySuffix = ".tmp";

// Attempts at a free temporary name before giving up; a clash needs another
// writer in the same folder drawing the same 32-bit number.
constexpr int kTemporaryNameAttempts = 10000;

std::string randomDigits() {
  // Thread-locals stay trivially destructible: MinGW may run a destructor
  // after the thread's storage is gone.
  static_assert(std::is_trivially_destructible_v<std::mt19937>);
  thread_local std::mt19937 generator{std::random_device{}()};
  return std::to_string(generator());
}

// Messages are UTF-8 on every platform (string() would use the Windows
// code page there).
std::string text(const fs::path& path) {
  const std::u8string u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

// Creates the temporary file beside `target`; its path goes to `temporary`.
Status createTemporary(const fs::path& target, fs::path& temporary,
                       fileio::NativeFile& file) {
  const fs::path folder = target.parent_path();
  std::error_code error;
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporary = folder / (std::string(kTemporaryPrefix) + randomDigits() + std::string(kTemporarySuffix));
    error = fileio::createExclusive(temporary, file);
    if (error != std::errc::file_exists) break;
  }
  if (error) return fail(Error::system("createtemp", text(folder / ".moment-*.tmp"), error));
  return {};
}

}  // namespace

bool isReplacementTemporary(std::string_view fileName) {
  const size_t frame = kTemporaryPrefix.size() + kTemporarySuffix.size();
  if (fileName.size() <= frame || !fileName.starts_with(kTemporaryPrefix) ||
      !fileName.ends_with(kTemporarySuffix)) {
    return false;
  }
  const std::string_view digits = fileName.substr(kTemporaryPrefix.size(), fileName.size() - frame);
  return std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
}

Status writeFileReplacing(const fs::path& path, std::string_view content, Durability durability) {
  const bool durable = durability == Durability::durable;
  fs::path temporary;
  fileio::NativeFile file = 0;
  KESTRUM_TRY(createTemporary(path, temporary, file));

  std::error_code writeError = fileio::writeAll(file, content);
  // Flushed before the rename: otherwise a power cut can leave the new name
  // on an empty file.
  if (!writeError && durable) writeError = fileio::flush(file);
  const std::error_code closeError = fileio::close(file);
  Status result;
  if (writeError) {
    Error error = Error::system("write", text(temporary), writeError);
    if (closeError) {
      error = Error::join(std::move(error), Error::system("close", text(temporary), closeError));
    }
    result = fail(std::move(error));
  } else if (closeError) {
    result = fail(Error::system("close", text(temporary), closeError));
  } else {
    const std::error_code renameError = durable ? fileio::replaceDurably(temporary, path)
                                                : fileio::replace(temporary, path);
    if (!renameError) return {};
    result = fail(Error::system("rename", text(temporary) + " " + text(path), renameError));
  }
  // Only on failure: after a rename the name may already be another
  // writer's new temporary file.
  std::error_code ignored;
  fs::remove(temporary, ignored);
  return result;
}

Result<std::string> readWholeFile(const fs::path& path, uint64_t maxBytes) {
  std::string content;
  if (const std::error_code error = fileio::readAll(path, content, maxBytes)) {
    return fail(Error::system("open", text(path), error));
  }
  return content;
}

Status makePrivateDir(const fs::path& path) {
  std::error_code ignored;
  if (fs::is_directory(path, ignored)) return {};
  const fs::path parent = path.parent_path();
  if (!parent.empty() && parent != path) KESTRUM_TRY(makePrivateDir(parent));
  const std::error_code error = fileio::makeDir(path);
  // Someone else may have made it meanwhile; a file of that name is an error.
  if (error && !(error == std::errc::file_exists && fs::is_directory(path, ignored))) {
    return fail(Error::system("mkdir", text(path), error));
  }
  return {};
}

}  // namespace kestrum
