#include "parser/string_tables.h"

#include <snappy.h>

#include <deque>

#include "parser/bit_reader.h"

namespace dem {

using kestrum::fail;

namespace {

constexpr size_t kKeyHistory = 32;
constexpr size_t kMaxKeyBytes = 4096;
constexpr size_t kMaxValueBytes = 16u << 20;

bool readCString(BitReader& r, std::string& out) {
  out.clear();
  while (!r.overflowed()) {
    auto c = static_cast<char>(r.read(8));
    if (c == '\0') return true;
    if (out.size() >= kMaxKeyBytes) return false;
    out.push_back(c);
  }
  return false;
}

}  // namespace

kestrum::Status StringTable::readEntries(std::span<const uint8_t> data, int32_t count, std::vector<int32_t>& changed) {
  if (count < 0 || count > kMaxStringTableEntries) return fail("corrupt string table: bad entry count");
  BitReader r(data.data(), data.size());
  std::deque<std::string> history;
  std::string key, suffix;
  std::vector<uint8_t> value;
  int64_t index = -1;
  for (int32_t n = 0; n < count; ++n) {
    if (r.readBit()) {
      ++index;
    } else {
      // A jump; observed only on a table's first entry, where it is absolute.
      uint32_t v = r.readVarUint32();
      index = index < 0 ? int64_t{v} + 1 : index + v + 2;
    }
    if (index >= kMaxStringTableEntries) return fail("corrupt string table: entry index out of range");

    bool hasKey = r.readBit();
    if (hasKey) {
      if (r.readBit()) {
        uint32_t pos = r.read(5);
        uint32_t len = r.read(5);
        if (!readCString(r, suffix)) return fail("corrupt string table: bad key");
        if (pos < history.size()) {
          const std::string& h = history[pos];
          key.assign(h, 0, len <= h.size() ? len : h.size());
          key += suffix;
        } else {
          key = suffix;
        }
      } else if (!readCString(r, key)) {
        return fail("corrupt string table: bad key");
      }
      history.push_back(key);
      if (history.size() > kKeyHistory) history.pop_front();
    }

    bool hasValue = r.readBit();
    bool compressed = false;
    size_t bits = 0;
    if (hasValue) {
      if (userDataFixedSize) {
        bits = static_cast<size_t>(userDataSizeBits < 0 ? 0 : userDataSizeBits);
      } else {
        if (flags & 1) compressed = r.readBit();
        bits = static_cast<size_t>(varintBitCounts ? r.readUBitVar() : r.read(17)) * 8;
      }
      if (bits > r.bitsLeft()) return fail("corrupt string table: value runs past the end");
    }
    if (r.overflowed()) return fail("corrupt string table: entries run past the end");

    if (kind == Kind::Other) {
      r.skip(bits);
      continue;
    }
    if (static_cast<size_t>(index) >= entries.size()) entries.resize(static_cast<size_t>(index) + 1);
    StringTableEntry& entry = entries[static_cast<size_t>(index)];
    if (hasKey) entry.key = key;
    if (hasValue) {
      valueBytes -= entry.value.size();
      value.resize((bits + 7) / 8);
      size_t whole = bits / 8;
      r.readBytes(value.data(), whole);
      if (bits % 8) value[whole] = static_cast<uint8_t>(r.read(static_cast<int>(bits % 8)));
      if (compressed) {
        size_t length = 0;
        const char* src = reinterpret_cast<const char*>(value.data());
        if (!snappy::GetUncompressedLength(src, value.size(), &length) || length > kMaxValueBytes)
          return fail("corrupt string table: bad compressed value");
        entry.value.resize(length);
        if (!snappy::RawUncompress(src, value.size(), reinterpret_cast<char*>(entry.value.data())))
          return fail("corrupt string table: bad compressed value");
      } else {
        entry.value = value;
      }
      valueBytes += entry.value.size();
      if (valueBytes > kMaxStringTableBytes) return fail("string table too large");
    }
    changed.push_back(static_cast<int32_t>(index));
  }
  if (r.overflowed()) return fail("corrupt string table: entries run past the end");
  return {};
}

}  // namespace dem
