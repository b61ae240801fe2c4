#include "releases/json_text.h"

#include <cstddef>
#include <vector>

namespace kestrum::releases {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A strict JSON syntax scanner. It records the spans of the top-level
// object's members when asked to; nothing is decoded.
class Scanner {
 public:
  struct MemberSpan {
    std::string_view rawName;  // between the quotes, escapes as written
    std::string_view value;
  };

  explicit Scanner(std::string_view text) : text_(text) {}

  bool document(std::vector<MemberSpan>* members) {
    skipSpace();
    members_ = members;
    if (!value(0)) return false;
    skipSpace();
    return pos_ == text_.size();
  }

 private:
  static constexpr int maxDepth = 1000;

  void skipSpace() {
    while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
  }
  bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  bool literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  bool value(int depth) {
    if (pos_ >= text_.size()) return false;
    switch (text_[pos_]) {
      case '{': return object(depth + 1);
      case '[': return array(depth + 1);
      case '"': return string();
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: return number();
    }
  }

  bool object(int depth) {
    if (depth > maxDepth) return false;
    const bool top = depth == 1;
    ++pos_;
    skipSpace();
    if (at('}')) {
      ++pos_;
      return true;
    }
    for (;;) {
      skipSpace();
      const size_t nameStart = pos_ + 1;
      if (!at('"') || !string()) return false;
      const std::string_view rawName = text_.substr(nameStart, pos_ - 1 - nameStart);
      skipSpace();
      if (!at(':')) return false;
      ++pos_;
      skipSpace();
      const size_t valueStart = pos_;
      if (!value(depth)) return false;
      if (top && members_ != nullptr) {
        members_->push_back({rawName, text_.substr(valueStart, pos_ - valueStart)});
      }
      skipSpace();
      if (at(',')) {
        ++pos_;
        continue;
      }
      if (!at('}')) return false;
      ++pos_;
      return true;
    }
  }

  bool array(int depth) {
    if (depth > maxDepth) return false;
    ++pos_;
    skipSpace();
    if (at(']')) {
      ++pos_;
      return true;
    }
    for (;;) {
      skipSpace();
      if (!value(depth)) return false;
      skipSpace();
      if (at(',')) {
        ++pos_;
        continue;
      }
      if (!at(']')) return false;
      ++pos_;
      return true;
    }
  }

  bool string() {
    ++pos_;  // the opening quote
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        ++pos_;
        continue;
      }
      if (++pos_ >= text_.size()) return false;
      const char e = text_[pos_++];
      if (e == 'u') {
        for (int i = 0; i < 4; ++i, ++pos_) {
          if (pos_ >= text_.size() || !isHex(text_[pos_])) return false;
        }
      } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
        return false;
      }
    }
    return false;
  }

  bool digits() {
    const size_t start = pos_;
    while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
    return pos_ > start;
  }

  bool number() {
    if (at('-')) ++pos_;
    if (at('0')) {
      ++pos_;
    } else if (!digits()) {
      return false;
    }
    if (at('.')) {
      ++pos_;
      if (!digits()) return false;
    }
    if (at('e') || at('E')) {
      ++pos_;
      if (at('+') || at('-')) ++pos_;
      if (!digits()) return false;
    }
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
  std::vector<MemberSpan>* members_ = nullptr;
};

// Member names in the manifest are plain words; a name written with escapes
// is compared as written, so it only ever matches when it has none.
bool equalFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (foldAscii(a[i]) != foldAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

bool isJSONText(std::string_view text) { return Scanner(text).document(nullptr); }

std::optional<std::string_view> rawMember(std::string_view text, std::string_view name) {
  std::vector<Scanner::MemberSpan> members;
  const size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos || text[start] != '{') return std::nullopt;
  if (!Scanner(text).document(&members)) return std::nullopt;
  std::optional<std::string_view> found;
  for (const auto& m : members) {
    if (m.rawName == name || equalFold(m.rawName, name)) found = m.value;
  }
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

}  // namespace kestrum::releases
