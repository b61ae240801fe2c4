#include "service/api.h"

#include "json/json_writer.h"

namespace kestrum {

template <>
struct json::Binding<MomentRef> {
  static constexpr auto fields = std::make_tuple(
      field("demo", &MomentRef::Demo),
      field("moment", &MomentRef::Moment));
};

template <>
struct json::Binding<action> {
  static constexpr auto fields = std::make_tuple(
      field("session", &action::Session),
      field("id", &action::ID),
      field("demo", &action::Demo),
      field("demos", &action::Demos),
      field("moment", &action::Moment),
      field("moments", &action::Moments),
      field("folder", &action::Folder),
      field("remember", &action::Remember),
      field("selected", &action::Selected),
      field("rating", &action::Rating),
      field("hidden", &action::Hidden),
      field("token", &action::Token),
      field("version", &action::Version),
      field("fps", &action::Fps),
      field("format", &action::Format),
      field("before", &action::Before),
      field("after", &action::After),
      field("language", &action::Language));
};

Result<action> readAction(std::string_view body) {
  action read;
  KESTRUM_TRY(json::decode(body, read));
  return read;
}

const std::string* apiResponse::member(std::string_view name) const {
  auto found = members_.find(name);
  return found == members_.end() ? nullptr : &found->second;
}

bool apiResponse::isTrue(std::string_view name) const {
  const std::string* value = member(name);
  return value != nullptr && *value == "true";
}

std::string apiResponse::text() const {
  std::string out = "{";
  bool first = true;
  for (const auto& [name, value] : members_) {
    if (!first) out.push_back(',');
    first = false;
    json::appendString(out, name);
    out.push_back(':');
    out.append(value);
  }
  out.append("}\n");
  return out;
}

}  // namespace kestrum
