// A text the user reads, held in every language the program speaks, so
// that whoever finally shows it (an API answer, an error box) picks the
// reader's language however deep down the text was made.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "text/language.h"
#include "text/message.h"

namespace kestrum {

class Text {
 public:
  Text() = default;
  // The catalog's text of `message` in every language.
  Text(Message message);  // NOLINT(google-explicit-constructor): a message is a text
  // Words every language writes alike: a path, a name, a number, or what
  // the system itself said.
  explicit Text(std::string_view same);

  const std::string& in(Language language) const { return forms_[static_cast<size_t>(language)]; }
  bool empty() const { return in(Language::Russian).empty(); }

  // This text with its first `mark` ("%s" by default) replaced, in each
  // language, by `value` in that language. A text without the mark stays
  // as it is.
  Text with(const Text& value, std::string_view mark = "%s") const;
  Text with(std::string_view value) const { return with(Text(value)); }
  // "%s" replaced by `value` and "%w" by `cause` in one pass, so that a mark
  // inside either (a file named "%w.dem") is put in as it is.
  Text with(const Text& value, const Text& cause) const;

  Text& operator+=(const Text& tail);
  Text& operator+=(std::string_view tail);
  friend Text operator+(Text head, const Text& tail) { return head += tail; }
  friend Text operator+(Text head, std::string_view tail) { return head += tail; }

  bool operator==(const Text&) const = default;

 private:
  std::array<std::string, kLanguageCount> forms_;
};

}  // namespace kestrum
