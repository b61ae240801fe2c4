#include "clips/hlae_ffmpeg.h"

#include "base/path_rules.h"
#include "base/unicode_case.h"
#include "base/utf8.h"
#include "platform/file_io.h"

namespace kestrum {
namespace {

// GetPrivateProfileStringW takes at most MAX_PATH units for the path.
constexpr size_t kLongestIniPath = 260;
constexpr uint64_t kLargestIni = 65536;

std::string_view trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string hlaeFolderOf(std::string_view hookModulePath) {
  const size_t file = hookModulePath.find_last_of("\\/");
  if (file == std::string_view::npos) return {};
  const std::string_view moduleFolder = hookModulePath.substr(0, file);
  const size_t above = moduleFolder.find_last_of("\\/");
  if (above == std::string_view::npos) return {};
  return std::string(moduleFolder.substr(0, above));
}

std::string ffmpegPathIn(std::string_view ini) {
  if (ini.starts_with("\xEF\xBB\xBF")) ini.remove_prefix(3);
  bool inSection = false;
  size_t start = 0;
  while (start < ini.size()) {
    size_t end = ini.find('\n', start);
    if (end == std::string_view::npos) end = ini.size();
    std::string_view line = ini.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trimmed(line);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      inSection = close != std::string_view::npos && equalFold(trimmed(line.substr(1, close - 1)), "Ffmpeg");
      continue;
    }
    const size_t equals = line.find('=');
    if (!inSection || equals == std::string_view::npos) continue;
    if (!equalFold(trimmed(line.substr(0, equals)), "Path")) continue;
    std::string_view value = trimmed(line.substr(equals + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
  }
  return {};
}

std::string hlaeFfmpeg(const std::string& hlaeFolder) {
  std::string ini;
  const std::string configured =
      !fileio::readAll(toFsPath(joinPath(hlaeFolder, "ffmpeg/ffmpeg.ini")), ini, kLargestIni)
          ? ffmpegPathIn(ini)
          : std::string();
  if (!configured.empty() && utf16Length(configured) <= kLongestIniPath) return configured;
  return joinPath(hlaeFolder, "ffmpeg/bin/ffmpeg.exe");
}

}  // namespace kestrum
