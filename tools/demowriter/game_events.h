// The legacy game events the writer sends: one descriptor table (names, key
// names and key types as the game declares them) used both for the
// GE_Source1LegacyGameEventList and for encoding each event.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace demowriter {

// A key value; the descriptor's key type decides which wire field carries it.
using EventValue = std::variant<int64_t, bool, float, std::string>;
using EventKeys = std::map<std::string, EventValue>;

// The serialized CMsgSource1LegacyGameEventList.
std::string gameEventListMessage();

// The serialized CMsgSource1LegacyGameEvent for `name`. Keys missing from
// `keys` are sent with their zero value, as the game sends every key.
std::string gameEventMessage(std::string_view name, const EventKeys& keys, int32_t serverTick);

}  // namespace demowriter
