#include "service/embedded_page.h"

#include <string>
#include <unordered_map>
#include <utility>

#include "base/path_rules.h"

namespace kestrum {

const EmbeddedFile* findPageFile(std::string_view requestPath) {
  static const auto* byName = [] {
    auto* map = new std::unordered_map<std::string_view, const EmbeddedFile*>();
    for (const EmbeddedFile& file : embeddedPageFiles()) map->emplace(file.name, &file);
    return map;
  }();
  if (!requestPath.starts_with('/')) return nullptr;
  std::string name(requestPath.substr(1));
  if (name.empty() || name.ends_with('/')) name += "index.html";
  auto found = byName->find(name);
  return found == byName->end() ? nullptr : found->second;
}

std::string_view contentTypeOf(std::string_view name) {
  std::string extension(pathExtension(name));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // A constant table, not a map: nothing to destroy at exit while a
  // connection thread may still look a type up.
  static constexpr std::pair<std::string_view, std::string_view> types[] = {
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".avif", "image/avif"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
  };
  for (const auto& [known, type] : types) {
    if (known == extension) return type;
  }
  return "application/octet-stream";
}

}  // namespace kestrum
