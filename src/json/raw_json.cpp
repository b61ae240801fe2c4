#include "json/raw_json.h"

#include "json/json_reader.h"

namespace kestrum::json {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Member names in the manifest are plain words; a name written with escapes
// is compared as written, so it only ever matches when it has none.
bool equalFoldAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (foldAscii(a[i]) != foldAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

bool isJSONText(std::string_view text) {
  Reader reader(text);
  return reader.skipValue() && reader.atEnd();
}

std::optional<std::string_view> rawMember(std::string_view text, std::string_view name) {
  Reader reader(text);
  Reader::Kind kind;
  if (!reader.peek(kind) || kind != Reader::Kind::object || !reader.beginObject()) {
    return std::nullopt;
  }
  std::optional<std::string_view> found;
  for (size_t i = 0;; ++i) {
    std::string_view rawName;
    bool more;
    if (!reader.nextRawMember(i, rawName, more)) return std::nullopt;
    if (!more) break;
    std::string_view value;
    if (!reader.readRaw(value)) return std::nullopt;
    if (rawName == name || equalFoldAscii(rawName, name)) found = value;
  }
  if (!reader.atEnd()) return std::nullopt;
  return found;
}

std::string compactJSON(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (isSpace(c)) {
      continue;
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace kestrum::json
