#include "text/text.h"

namespace kestrum {

Text::Text(Message message) {
  for (Language language : kLanguages) {
    forms_[static_cast<size_t>(language)] = std::string(messageText(message, language));
  }
}

Text::Text(std::string_view same) { forms_.fill(std::string(same)); }

Text Text::with(const Text& value, std::string_view mark) const {
  Text filled = *this;
  for (Language language : kLanguages) {
    std::string& form = filled.forms_[static_cast<size_t>(language)];
    if (const size_t at = form.find(mark); at != std::string::npos) {
      form.replace(at, mark.size(), value.in(language));
    }
  }
  return filled;
}

Text Text::with(const Text& value, const Text& cause) const {
  Text filled;
  for (Language language : kLanguages) {
    const std::string& form = in(language);
    std::string& out = filled.forms_[static_cast<size_t>(language)];
    bool valuePut = false;
    bool causePut = false;
    for (size_t i = 0; i < form.size(); ++i) {
      const char next = i + 1 < form.size() ? form[i + 1] : '\0';
      if (form[i] == '%' && next == 's' && !valuePut) {
        out += value.in(language);
        valuePut = true;
        ++i;
      } else if (form[i] == '%' && next == 'w' && !causePut) {
        out += cause.in(language);
        causePut = true;
        ++i;
      } else {
        out += form[i];
      }
    }
  }
  return filled;
}

Text& Text::operator+=(const Text& tail) {
  for (Language language : kLanguages) forms_[static_cast<size_t>(language)] += tail.in(language);
  return *this;
}

Text& Text::operator+=(std::string_view tail) {
  for (std::string& form : forms_) form += tail;
  return *this;
}

}  // namespace kestrum
