#include "update/update_url.h"

#include <vector>

namespace kestrum {
namespace {

bool isSchemeChar(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return letter;
  return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// "/a//b/./c/../d" -> "/a/b/d"; always starts with '/'.
std::string cleanURLPath(std::string_view path) {
  std::vector<std::string_view> elements;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view element = path.substr(start, end - start);
    if (element == "..") {
      if (!elements.empty()) elements.pop_back();
    } else if (!element.empty() && element != ".") {
      elements.push_back(element);
    }
    start = end + 1;
  }
  std::string out;
  for (std::string_view element : elements) {
    out.push_back('/');
    out.append(element);
  }
  return out.empty() ? "/" : out;
}

}  // namespace

std::optional<ParsedURL> parseURL(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return std::nullopt;
  }
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  ParsedURL url;
  for (size_t i = 0; i < colon; ++i) {
    const char c = text[i];
    if (!isSchemeChar(c, i == 0)) return std::nullopt;
    url.scheme.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
  }
  std::string_view rest = text.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return std::nullopt;
  rest.remove_prefix(2);

  if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
    url.hasFragment = true;
    rest = rest.substr(0, hash);
  }
  if (const size_t question = rest.find('?'); question != std::string_view::npos) {
    url.hasQuery = true;
    rest = rest.substr(0, question);
  }
  const size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  if (slash != std::string_view::npos) url.path = rest.substr(slash);
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    url.hasUserInfo = true;
    url.userInfo = authority.substr(0, at);
    authority.remove_prefix(at + 1);
  }
  // An IPv6 literal keeps its colons inside the brackets.
  size_t portColon = authority.rfind(':');
  if (portColon != std::string_view::npos && authority.find(']', portColon) != std::string_view::npos) {
    portColon = std::string_view::npos;
  }
  if (portColon != std::string_view::npos) {
    url.port = authority.substr(portColon + 1);
    authority = authority.substr(0, portColon);
    for (char c : url.port) {
      if (c < '0' || c > '9') return std::nullopt;
    }
  }
  url.host = authority;
  return url;
}

std::string joinURL(const ParsedURL& base, std::string_view name) {
  std::string path = base.path;
  path.push_back('/');
  path.append(name);
  std::string out = base.scheme + "://" + base.host;
  if (!base.port.empty()) out += ":" + base.port;
  return out + cleanURLPath(path);
}

}  // namespace kestrum
