// The pieces of json.h's writer and reader that need no template.
#include <algorithm>
#include <vector>

#include "json/json.h"

namespace kestrum::json::detail {
namespace {

// "moments[2].kills[0].tick" for the steps that lead to a value.
std::string describe(const Step* at) {
  std::vector<const Step*> steps;
  for (; at != nullptr; at = at->parent) steps.push_back(at);
  if (steps.empty()) return "the top value";
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on
  // "[" + std::to_string(...) + "]".
  std::string path = "\"";
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    const Step& step = **it;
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

std::string_view kindName(Reader::Kind kind) {
  switch (kind) {
    case Reader::Kind::null: return "null";
    case Reader::Kind::boolean: return "boolean";
    case Reader::Kind::number: return "number";
    case Reader::Kind::string: return "string";
    case Reader::Kind::array: return "array";
    case Reader::Kind::object: return "object";
  }
  return "value";
}

bool cannotRead(Reader& r, std::string_view what, const Step* at, std::string_view type) {
  std::string message = "json: cannot read ";
  message.append(what);
  message += " into " + describe(at) + " of type ";
  message.append(type);
  return r.fail(Error(std::move(message)));
}

}  // namespace

void writeDouble(Encoder& e, double value) {
  if (!appendDouble(e.out, value)) {
    e.fail(value != value ? "json: unsupported value: NaN" : "json: unsupported value: infinity");
    e.out.append("null");
  }
}

void writeTime(Encoder& e, const LocalTime& value) {
  auto text = formatRFC3339(value);
  if (!text) {
    e.fail("json: " + text.error().message());
    e.out.append("null");
    return;
  }
  e.out.push_back('"');
  e.out.append(*text);
  e.out.push_back('"');
}

bool typeError(Reader& r, Reader::Kind kind, const Step* at, std::string_view type) {
  if (kind == Reader::Kind::number) {
    Reader::Number n;
    if (!r.readNumber(n)) return false;
    return numberTypeError(r, n.text, at, type);
  }
  return cannotRead(r, kindName(kind), at, type);
}

bool numberTypeError(Reader& r, std::string_view number, const Step* at, std::string_view type) {
  std::string what = "number ";
  what.append(number);
  return cannotRead(r, what, at, type);
}

bool rangeError(Reader& r, std::string_view number, const Step* at, std::string_view type) {
  std::string message = "json: number ";
  message.append(number);
  message += " is out of range for " + describe(at) + " of type ";
  message.append(type);
  return r.fail(Error(std::move(message)));
}

bool timeError(Reader& r, Error cause, const Step* at) {
  return r.fail(Error::wrap("json: cannot read " + describe(at) + " as a point in time: %w",
                            std::move(cause)));
}

}  // namespace kestrum::json::detail
