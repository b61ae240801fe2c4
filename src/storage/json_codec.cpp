// The pieces of json.h's writer and reader that need no template.
#include <algorithm>
#include <vector>

#include "storage/json.h"

namespace kestrum::json::detail {
namespace {

// "moments[2].kills[0].tick" for the steps that lead to a value.
std::string describe(const Step* at) {
  // Steps link from the innermost value outward through parent, so they are gathered first and
  // then walked in reverse to print the outermost name first.
  std::vector<const Step*> steps;
  for (; at != nullptr; at = at->parent) steps.push_back(at);
  // A null step means the failing value is the parsed document itself, not a member or element.
  if (steps.empty()) return "the top value";
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on
  // "[" + std::to_string(...) + "]".
  std::string path = "\"";
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    const Step& step = **it;
    // An empty name marks a list element and prints as [index]; a name gets a dot only once the
    // path holds more than its opening quote, so steps moments, 2, kills give "moments[2].kills".
    if (step.name.empty()) {
      path.push_back('[');
      path.append(std::to_string(step.index));
      path.push_back(']');
    } else {
      if (path.size() > 1) path.push_back('.');
      path.append(step.name);
    }
  }
  path.push_back('"');
  return path;
}

// Only numbers give text; every other kind gives an empty string, which typeError then leaves out.
std::string numberText(const Value& j) {
  switch (j.kind) {
    case Value::Kind::integer: return std::to_string(j.integer);
    case Value::Kind::unsignedInteger: return std::to_string(j.unsignedInteger);
    // A floating value is shown as written, so a 20-digit integer keeps its digits instead of a
    // rounded double.
    case Value::Kind::floating: return j.text;
    default: return {};
  }
}

}  // namespace

void writeDouble(Encoder& e, double value) {
  if (!appendDouble(e.out, value)) {
    // Only NaN differs from itself; any other double appendDouble refuses is reported as infinity.
    // The "null" keeps the text well formed, but encode discards it once an error is set.
    e.fail(value != value ? "json: unsupported value: NaN" : "json: unsupported value: infinity");
    e.out.append("null");
  }
}

void writeTime(Encoder& e, const LocalTime& value) {
  auto text = formatRFC3339(value);
  if (!text) {
    // Encoder::fail keeps only the first error, so later failures in the same value are dropped.
    e.fail("json: " + text.error().message());
    e.out.append("null");
    return;
  }
  e.out.push_back('"');
  e.out.append(*text);
  e.out.push_back('"');
}

Error typeError(const Value& j, const Step* at, std::string_view type) {
  std::string message = "json: cannot read ";
  message.append(kindName(j));
  if (const std::string number = numberText(j); !number.empty()) message += " " + number;
  message += " into " + describe(at) + " of type ";
  message.append(type);
  return Error(std::move(message));
}

Error rangeError(const Value& j, const Step* at, std::string_view type) {
  std::string message = "json: number " + numberText(j) + " is out of range for " +
                        describe(at) + " of type ";
  message.append(type);
  return Error(std::move(message));
}

Error timeError(Error cause, const Step* at) {
  return Error::wrap("json: cannot read " + describe(at) + " as a point in time: %w",
                     std::move(cause));
}

}  // namespace kestrum::json::detail
