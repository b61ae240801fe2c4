#include "base/demo_id.h"

namespace kestrum {

std::optional<DemoID> DemoID::from(std::string_view text) {
  if (text.size() != 32) return std::nullopt;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  }
  return DemoID(std::string(text));
}

}  // namespace kestrum
