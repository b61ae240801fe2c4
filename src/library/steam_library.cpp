// Steam's libraryfolders.vdf is Valve's KeyValues text: quoted (or bare)
// keys, each followed by a quoted value or a braced block, with "//"
// comments. Only what the library lookup needs is read.
#include <memory>
#include <vector>

#include "library/cs2_folder.h"

namespace kestrum {
namespace {

struct KeyValue {
  std::string key;
  std::string value;                // for a plain value
  std::vector<KeyValue> children;   // for a block
  bool block = false;
};

class VdfReader {
 public:
  explicit VdfReader(std::string_view text) : text_(text) {}

  // The members up to the end of the text (depth 0) or the closing brace.
  bool readMembers(std::vector<KeyValue>& out, int depth) {
    // Steam nests three levels; a deeper file is not one of its lists.
    if (depth > 16) return false;
    for (;;) {
      skipSpaceAndComments();
      if (pos_ == text_.size()) return depth == 0;
      if (text_[pos_] == '}') {
        ++pos_;
        return depth > 0;
      }
      KeyValue kv;
      if (!readToken(kv.key)) return false;
      skipSpaceAndComments();
      if (pos_ < text_.size() && text_[pos_] == '{') {
        ++pos_;
        kv.block = true;
        if (!readMembers(kv.children, depth + 1)) return false;
      } else if (!readToken(kv.value)) {
        return false;
      }
      out.push_back(std::move(kv));
    }
  }

 private:
  void skipSpaceAndComments() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++pos_;
      } else if (text_.substr(pos_, 2) == "//") {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }

  bool readToken(std::string& out) {
    if (pos_ == text_.size()) return false;
    if (text_[pos_] != '"') {
      while (pos_ < text_.size() && !isDelimiter(text_[pos_])) out.push_back(text_[pos_++]);
      return !out.empty();
    }
    ++pos_;
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '"') return true;
      if (c == '\\' && pos_ < text_.size()) {
        c = text_[pos_++];
        if (c == 'n') c = '\n';
        else if (c == 't') c = '\t';
      }
      out.push_back(c);
    }
    return false;  // unterminated
  }

  static bool isDelimiter(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '{' || c == '}';
  }

  std::string_view text_;
  size_t pos_ = 0;
};

// KeyValues keys are matched without regard to ASCII case.
bool sameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

const KeyValue* member(const std::vector<KeyValue>& members, std::string_view key) {
  for (const KeyValue& kv : members) {
    if (sameKey(kv.key, key)) return &kv;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> steamLibraryWithApp(std::string_view vdf, std::string_view appId) {
  std::vector<KeyValue> top;
  if (!VdfReader(vdf).readMembers(top, 0)) return std::nullopt;
  const KeyValue* folders = member(top, "libraryfolders");
  if (folders == nullptr || !folders->block) return std::nullopt;
  for (const KeyValue& library : folders->children) {
    if (!library.block) continue;
    const KeyValue* path = member(library.children, "path");
    const KeyValue* apps = member(library.children, "apps");
    if (path == nullptr || path->block || apps == nullptr || !apps->block) continue;
    if (member(apps->children, appId) != nullptr) return path->value;
  }
  return std::nullopt;
}

}  // namespace kestrum
