// Feeds arbitrary text to the JSON reader, as a cache file (Demo) and as a
// sessions file (sessionData). Any crash, hang, sanitizer report or runaway
// allocation is a bug; so is a value that does not survive being written
// and read again: from the second writing on, the text must stay the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analysis/records_json.h"
#include "storage/sessions_json.h"

// The sessions file's conversions live in the storage library with the
// store; the fuzzer makes its own and links the JSON code and the records'
// tables alone.
namespace kestrum::json {
template Result<std::string> encode(const sessionData&);
template Status decode(std::string_view, sessionData&);
}  // namespace kestrum::json

namespace {

template <class T>
void readWriteRead(std::string_view text) {
  T first;
  if (!kestrum::json::decode(text, first)) return;
  // A value read may still be unwritable (a point in time whose offset is a
  // day or more): that is an error of the writer, not a crash.
  const auto written = kestrum::json::encode(first);
  if (!written) return;
  T second;
  if (!kestrum::json::decode(*written, second)) std::abort();  // our own text refused
  const std::string again = kestrum::json::encode(second).value();
  T third;
  if (!kestrum::json::decode(again, third)) std::abort();
  if (kestrum::json::encode(third).value() != again) std::abort();  // not stable
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  readWriteRead<kestrum::Demo>(text);
  readWriteRead<kestrum::sessionData>(text);
  return 0;
}
