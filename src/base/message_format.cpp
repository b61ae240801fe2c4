#include "base/message_format.h"

namespace kestrum {

std::string formatMessage(std::string_view format, std::string_view value) {
  const size_t at = format.find("%s");
  if (at == std::string_view::npos) return std::string(format);
  std::string text;
  text.reserve(format.size() - 2 + value.size());
  text.append(format.substr(0, at)).append(value).append(format.substr(at + 2));
  return text;
}

}  // namespace kestrum
