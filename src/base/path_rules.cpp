#include "base/path_rules.h"

#include "base/unicode_case.h"

namespace kestrum {
namespace {

bool isSeparator(char c, PathStyle style) {
  return c == '/' || (style == PathStyle::windows && c == '\\');
}

char separatorOf(PathStyle style) { return style == PathStyle::windows ? '\\' : '/'; }

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Length of the leading volume name: "C:" or "\\host\share" on Windows,
// always 0 on posix.
size_t volumeLength(std::string_view p, PathStyle style) {
  if (style != PathStyle::windows || p.size() < 2) return 0;
  if (p[1] == ':' && isLetter(p[0])) return 2;
  const auto slash = [&](size_t i) { return isSeparator(p[i], style); };
  const size_t n = p.size();
  // "\\host\share": host and share must both be non-empty; "\\.\" device
  // paths are not volumes.
  if (n >= 5 && slash(0) && slash(1) && !slash(2) && p[2] != '.') {
    for (size_t i = 3; i < n - 1; ++i) {
      if (!slash(i)) continue;
      ++i;
      if (slash(i) || p[i] == '.') break;
      while (i < n && !slash(i)) ++i;
      return i;
    }
  }
  return 0;
}

std::string withSeparators(std::string_view p, PathStyle style) {
  std::string s(p);
  if (style == PathStyle::windows) {
    for (char& c : s) {
      if (c == '/') c = '\\';
    }
  }
  return s;
}

}  // namespace

std::string cleanPath(std::string_view path, PathStyle style) {
  const size_t volume = volumeLength(path, style);
  const std::string_view rest = path.substr(volume);
  const char sep = separatorOf(style);
  if (rest.empty()) {
    // A bare network share stays as it is; a bare drive means its current
    // folder.
    if (volume > 1 && isSeparator(path[0], style)) return withSeparators(path, style);
    return withSeparators(path, style) + ".";
  }

  const bool rooted = isSeparator(rest[0], style);
  std::string out;
  out.reserve(rest.size() + 1);
  // `floor` is where ".." may no longer remove anything: after the root,
  // or after leading ".." elements of a relative path.
  size_t floor = 0;
  if (rooted) {
    out.push_back(sep);
    floor = 1;
  }
  const size_t n = rest.size();
  size_t r = 0;
  while (r < n) {
    const auto endsElement = [&](size_t i) { return i == n || isSeparator(rest[i], style); };
    if (isSeparator(rest[r], style)) {
      ++r;
    } else if (rest[r] == '.' && endsElement(r + 1)) {
      ++r;
    } else if (rest[r] == '.' && r + 1 < n && rest[r + 1] == '.' && endsElement(r + 2)) {
      r += 2;
      if (out.size() > floor) {
        size_t w = out.size() - 1;
        while (w > floor && out[w] != sep) --w;
        out.resize(w);
      } else if (!rooted) {
        if (!out.empty()) out.push_back(sep);
        out += "..";
        floor = out.size();
      }
    } else {
      if ((rooted && out.size() != 1) || (!rooted && !out.empty())) out.push_back(sep);
      while (r < n && !isSeparator(rest[r], style)) out.push_back(rest[r++]);
    }
  }
  if (out.empty()) out.push_back('.');

  // A relative Windows path whose first element holds a colon ("a:b") would
  // read back as a drive; keep it relative.
  if (style == PathStyle::windows && volume == 0 && !rooted) {
    const size_t firstEnd = out.find(sep);
    if (out.substr(0, firstEnd).find(':') != std::string::npos) out.insert(out.begin(), {'.', sep});
  }
  return withSeparators(path.substr(0, volume), style) + out;
}

std::string joinPath(std::string_view folder, std::string_view name, PathStyle style) {
  if (folder.empty()) return cleanPath(name, style);
  std::string joined(folder);
  joined.push_back(separatorOf(style));
  joined.append(name);
  return cleanPath(joined, style);
}

bool isAbsolutePath(std::string_view path, PathStyle style) {
  if (style == PathStyle::posix) return !path.empty() && path[0] == '/';
  const size_t volume = volumeLength(path, style);
  if (volume == 0) return false;
  if (isSeparator(path[0], style)) return true;  // network share
  return path.size() > volume && isSeparator(path[volume], style);
}

std::string_view lastPathElement(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    path.remove_prefix(2);
  }
  if (const size_t sep = path.find_last_of("\\/"); sep != std::string_view::npos) path.remove_prefix(sep + 1);
  return path;
}

std::string_view pathExtension(std::string_view name) {
  for (size_t i = name.size(); i > 0; --i) {
    const char c = name[i - 1];
    if (c == '/' || c == '\\') break;
    if (c == '.') return name.substr(i - 1);
  }
  return {};
}

bool hasDemoExtension(std::string_view name) {
  return equalFold(pathExtension(name), ".dem");
}

std::filesystem::path toFsPath(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string fromFsPath(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace kestrum
