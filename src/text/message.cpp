#include "text/message.h"

namespace kestrum {

std::string_view messageText(Message message, Language language) {
  return language == Language::Russian ? russianText(message) : englishText(message);
}

}  // namespace kestrum
