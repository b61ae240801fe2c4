#include "main/flags.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "text/message.h"

namespace kestrum {
namespace {

using FlagField = std::variant<bool Flags::*, std::string Flags::*, std::uint64_t Flags::*>;

struct FlagSpec {
  std::string_view name;
  FlagField field;
  Message usage;
};

// The one list of flags: parsing and the usage text both walk it.
const std::array<FlagSpec, 8> kFlags{{
    {"serve", &Flags::serve, Message::UsageServe},
    {"data", &Flags::data, Message::UsageData},
    {"parse", &Flags::parse, Message::UsageParse},
    {"version", &Flags::version, Message::UsageVersion},
    {"update-install", &Flags::updateInstall, Message::UsageUpdate},
    {"update-parent", &Flags::updateParent, Message::UsageUpdate},
    {"update-ready-event", &Flags::updateReadyEvent, Message::UsageUpdate},
    {"update-cleanup", &Flags::updateCleanup, Message::UsageUpdate},
}};

const FlagSpec* findFlag(std::string_view name) {
  for (const FlagSpec& f : kFlags) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

std::optional<bool> parseBool(std::string_view s) {
  for (std::string_view t : {"1", "t", "T", "true", "TRUE", "True"}) {
    if (s == t) return true;
  }
  for (std::string_view f : {"0", "f", "F", "false", "FALSE", "False"}) {
    if (s == f) return false;
  }
  return std::nullopt;
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// Decimal, or hexadecimal/octal/binary after 0x, 0o (or a bare leading 0)
// and 0b. No sign, no blanks: a handle value is never negative.
std::optional<std::uint64_t> parseUnsigned(std::string_view s) {
  unsigned base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16, s.remove_prefix(2);
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'o' || s[1] == 'O')) {
    base = 8, s.remove_prefix(2);
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'b' || s[1] == 'B')) {
    base = 2, s.remove_prefix(2);
  } else if (s.size() > 1 && s[0] == '0') {
    base = 8, s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : s) {
    unsigned d = static_cast<unsigned>(digitValue(c));
    if (d >= base) return std::nullopt;
    if (value > (UINT64_MAX - d) / base) return std::nullopt;
    value = value * base + d;
  }
  return value;
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Stores `value` into the flag; false when it does not fit the flag's type.
bool setValue(Flags& flags, const FlagSpec& spec, std::string_view value) {
  if (auto* b = std::get_if<bool Flags::*>(&spec.field)) {
    auto v = parseBool(value);
    if (v) flags.*(*b) = *v;
    return v.has_value();
  }
  if (auto* n = std::get_if<std::uint64_t Flags::*>(&spec.field)) {
    auto v = parseUnsigned(value);
    if (v) flags.*(*n) = *v;
    return v.has_value();
  }
  flags.*std::get<std::string Flags::*>(spec.field) = std::string(value);
  return true;
}

std::unexpected<FlagProblem> complain(std::string text) {
  return std::unexpected(FlagProblem{false, std::move(text)});
}

}  // namespace

std::expected<Flags, FlagProblem> parseFlags(std::span<const std::string> args) {
  Flags flags;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') break;
    std::string_view name = arg.substr(1);
    if (name[0] == '-') {
      if (name.size() == 1) break;  // "--": the end of the flags
      name.remove_prefix(1);
    }
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return complain("bad flag syntax: " + std::string(arg));
    }
    std::optional<std::string_view> value;
    if (auto eq = name.find('='); eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    const FlagSpec* spec = findFlag(name);
    if (!spec) {
      if (name == "h" || name == "help") return std::unexpected(FlagProblem{true, ""});
      return complain("flag provided but not defined: -" + std::string(name));
    }
    bool isBool = std::holds_alternative<bool Flags::*>(spec->field);
    if (!value) {
      if (isBool) {
        value = "true";
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return complain("flag needs an argument: -" + std::string(name));
      }
    }
    if (!setValue(flags, *spec, *value)) {
      return complain("invalid value " + quoted(*value) + " for flag -" + std::string(name) +
                      (isBool ? ": not a boolean" : ": not an unsigned number"));
    }
  }
  return flags;
}

std::string usageText(Language language) {
  std::string text = "Usage of cs2-kestrum:\n";
  for (const FlagSpec& f : kFlags) {
    text += "  -";
    text += f.name;
    if (std::holds_alternative<std::string Flags::*>(f.field)) text += " string";
    if (std::holds_alternative<std::uint64_t Flags::*>(f.field)) text += " uint";
    text += "\n    \t";
    text += messageText(f.usage, language);
    text += "\n";
  }
  return text;
}

}  // namespace kestrum
