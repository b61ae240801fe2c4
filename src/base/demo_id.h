// A demo identifier as listSources makes it: exactly 32 lower-case
// hexadecimal digits. It names cache files, so no other text may become
// one; the only way in is the checked factory below.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kestrum {

class DemoID {
 public:
  // The identifier `text` spells, or nothing when it is not 32 lower-case
  // hexadecimal digits.
  static std::optional<DemoID> from(std::string_view text);

  const std::string& text() const { return text_; }

  bool operator==(const DemoID&) const = default;
  auto operator<=>(const DemoID&) const = default;

 private:
  explicit DemoID(std::string text) : text_(std::move(text)) {}

  std::string text_;
};

}  // namespace kestrum
