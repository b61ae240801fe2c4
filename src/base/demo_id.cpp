#include "base/demo_id.h"

namespace kestrum {

bool DemoID::hasListedForm(std::string_view text) {
  if (text.size() != 32) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::optional<DemoID> DemoID::from(std::string_view text) {
  if (!hasListedForm(text)) return std::nullopt;
  return DemoID(std::string(text));
}

}  // namespace kestrum
