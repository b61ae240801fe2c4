// A demo's identifier, carried from the folder listing through the request,
// the analysis and its records to the cache.
//
// A listing names each demo file by exactly 32 lower-case hexadecimal
// digits, and only an identifier of that form may name a cache file (see
// isListed()). Text from elsewhere (a request, a stored record, the label
// of a demo analysed outside any folder) is kept as it was spelled, so that
// reading a file or a request never fails on it; such an identifier simply
// matches no listed demo.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kestrum {

class DemoID {
 public:
  // Empty: no demo named (a record before it is filled, a request without
  // a demo).
  DemoID() = default;

  // The identifier `text` spells, or nothing when it is not 32 lower-case
  // hexadecimal digits.
  static std::optional<DemoID> from(std::string_view text);

  // `text` as it stands, unchecked: an identifier as a stored record or a
  // request spells it, or the label of a demo analysed on its own
  // (kStandaloneDemo). Its JSON form is read this way.
  static DemoID unchecked(std::string_view text) { return DemoID(std::string(text)); }

  // Whether this has the form a listing gives (32 lower-case hexadecimal
  // digits), the only form that may name a cache file.
  bool isListed() const { return hasListedForm(text_); }

  const std::string& text() const { return text_; }

  bool operator==(const DemoID&) const = default;
  auto operator<=>(const DemoID&) const = default;

 private:
  explicit DemoID(std::string text) : text_(std::move(text)) {}
  static bool hasListedForm(std::string_view text);

  std::string text_;
};

// The label under which -parse analyses a demo given by its path alone.
inline constexpr std::string_view kStandaloneDemo = "analysis";

}  // namespace kestrum
