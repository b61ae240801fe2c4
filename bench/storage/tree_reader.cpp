#include "tree_reader.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "base/utf8.h"

namespace kestrum::bench::tree {
namespace {

using Tree = nlohmann::json;

// Nesting deeper than this is refused, as streaming decoders commonly do: the
// tree is freed recursively, and no file of ours comes near it.
constexpr size_t kMaxDepth = 10000;

// Builds a Value straight from the parser's events: no nlohmann tree in
// between, and objects keep their document order.
class Builder final : public nlohmann::json_sax<Tree> {
 public:
  Value root;
  std::string error;

  bool null() override { return add(Value{}); }
  bool boolean(bool b) override {
    Value v;
    v.kind = Value::Kind::boolean;
    v.boolean = b;
    return add(std::move(v));
  }
  bool number_integer(number_integer_t n) override {
    Value v;
    v.kind = Value::Kind::integer;
    v.integer = n;
    return add(std::move(v));
  }
  bool number_unsigned(number_unsigned_t n) override {
    Value v;
    if (n <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      v.kind = Value::Kind::integer;
      v.integer = static_cast<int64_t>(n);
    } else {
      v.kind = Value::Kind::unsignedInteger;
      v.unsignedInteger = n;
    }
    return add(std::move(v));
  }
  bool number_float(number_float_t n, const string_t& text) override {
    Value v;
    v.kind = Value::Kind::floating;
    v.floating = n;
    v.text = text;
    return add(std::move(v));
  }
  bool string(string_t& s) override {
    Value v;
    v.kind = Value::Kind::string;
    v.text = std::move(s);
    return add(std::move(v));
  }
  bool binary(binary_t&) override { return false; }  // not produced by JSON text
  bool start_object(std::size_t) override {
    Value v;
    v.kind = Value::Kind::object;
    return open(std::move(v));
  }
  bool key(string_t& name) override {
    open_.back()->members.push_back(Member{std::move(name), {}});
    return true;
  }
  bool end_object() override {
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override {
    Value v;
    v.kind = Value::Kind::array;
    return open(std::move(v));
  }
  bool end_array() override {
    open_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& e) override {
    error = e.what();
    // Drop the library's "[json.exception.parse_error.101] " tag.
    if (!error.empty() && error.front() == '[') {
      if (const auto end = error.find("] "); end != std::string::npos) error.erase(0, end + 2);
    }
    return false;
  }

 private:
  // Places a finished value and returns where it now lives. Pointers on the
  // open_ stack stay valid: only the innermost open container ever grows.
  Value* place(Value v) {
    if (open_.empty()) {
      root = std::move(v);
      return &root;
    }
    Value& parent = *open_.back();
    if (parent.kind == Value::Kind::array) {
      parent.items.push_back(std::move(v));
      return &parent.items.back();
    }
    parent.members.back().value = std::move(v);
    return &parent.members.back().value;
  }
  bool add(Value v) {
    place(std::move(v));
    return true;
  }
  bool open(Value v) {
    if (open_.size() >= kMaxDepth) {
      error = "exceeded max depth";
      return false;
    }
    open_.push_back(place(std::move(v)));
    return true;
  }

  std::vector<Value*> open_;
};

// `text` with every byte that is not part of valid UTF-8 replaced by U+FFFD,
// or empty when there is none (the common case: no copy).
std::string replaceInvalidUtf8(std::string_view text) {
  std::string fixed;
  size_t copied = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t length = kestrum::utf8SequenceLength(text, i);
    if (length != 0) {
      i += length;
      continue;
    }
    fixed.append(text, copied, i - copied);
    fixed.append(kestrum::kReplacementCharacter);
    copied = ++i;
  }
  if (copied != 0) fixed.append(text, copied, text.size() - copied);
  return fixed;
}

}  // namespace

Result<Value> parse(std::string_view text) {
  const std::string fixed = replaceInvalidUtf8(text);
  if (!fixed.empty()) text = fixed;
  Builder builder;
  // Not strict: the parse ends with the first value, whatever follows it.
  const bool ok = Tree::sax_parse(text.begin(), text.end(), &builder,
                                  Tree::input_format_t::json, /*strict=*/false);
  if (!ok) {
    return fail("json: " + (builder.error.empty() ? std::string("invalid JSON") : builder.error));
  }
  return std::move(builder.root);
}

std::string_view kindName(const Value& value) {
  switch (value.kind) {
    case Value::Kind::null: return "null";
    case Value::Kind::boolean: return "boolean";
    case Value::Kind::integer:
    case Value::Kind::unsignedInteger:
    case Value::Kind::floating: return "number";
    case Value::Kind::string: return "string";
    case Value::Kind::array: return "array";
    case Value::Kind::object: return "object";
  }
  return "value";
}

}  // namespace kestrum::bench::tree
