#include "parser/field_path.h"

#include <array>
#include <utility>
#include <queue>
#include <vector>

namespace dem {
namespace {


struct Node {
  uint32_t weight;
  int value;  // op index for leaves; 40, 41, ... for inner nodes in creation order
  int left = -1, right = -1;
};

std::array<FieldPathCode, 40> buildCodes() {
  std::vector<Node> nodes;
  for (size_t i = 0; i < kFieldPathOps.size(); ++i)
    nodes.push_back({kFieldPathOps[i].weight == 0 ? 1u : kFieldPathOps[i].weight, static_cast<int>(i)});
  // Lowest weight first; on a tie, the larger value first. The game's
  // encoder breaks ties this way, so the codes depend on it.
  auto later = [&](int a, int b) {
    if (nodes[a].weight != nodes[b].weight) return nodes[a].weight > nodes[b].weight;
    return nodes[a].value < nodes[b].value;
  };
  std::priority_queue<int, std::vector<int>, decltype(later)> queue(later);
  for (int i = 0; i < static_cast<int>(nodes.size()); ++i) queue.push(i);
  int next = static_cast<int>(kFieldPathOps.size());
  while (queue.size() > 1) {
    int a = queue.top();
    queue.pop();
    int b = queue.top();
    queue.pop();
    nodes.push_back({nodes[a].weight + nodes[b].weight, next++, a, b});
    queue.push(static_cast<int>(nodes.size()) - 1);
  }
  std::array<FieldPathCode, 40> codes{};
  struct Walk { int node; uint32_t bits; int length; };
  std::vector<Walk> stack{{queue.top(), 0, 0}};
  while (!stack.empty()) {
    Walk w = stack.back();
    stack.pop_back();
    const Node& n = nodes[w.node];
    if (n.left < 0) {
      codes[n.value] = {w.bits, w.length};
      continue;
    }
    stack.push_back({n.left, w.bits, w.length + 1});
    stack.push_back({n.right, w.bits | (1u << w.length), w.length + 1});
  }
  return codes;
}

// Every short window that starts with a whole code maps to (op, code
// length); the rest stay 0. The long codes are listed apart.
struct DecodeTable {
  std::array<uint16_t, 1u << kFieldPathShortBits> entries{};
  std::vector<std::pair<FieldPathCode, uint16_t>> longCodes;
  DecodeTable() {
    const auto& codes = fieldPathCodes();
    for (size_t op = 0; op < codes.size(); ++op) {
      uint16_t entry = static_cast<uint16_t>(op << 8 | codes[op].length);
      if (codes[op].length > kFieldPathShortBits) {
        longCodes.emplace_back(codes[op], entry);
        continue;
      }
      uint32_t step = 1u << codes[op].length;
      for (uint32_t i = codes[op].bits; i < entries.size(); i += step) entries[i] = entry;
    }
  }
};

// Never destroyed: a thread may still be parsing while the process exits.
const DecodeTable& decodeTable() {
  static const DecodeTable& table = *new DecodeTable;
  return table;
}

// Components wrap like the game's 32-bit ints; a wrapped value fails when
// the path is resolved, never here.
void addAt(FieldPath& fp, int i, int64_t delta) { fp.v[i] = static_cast<int32_t>(fp.v[i] + delta); }
void add(FieldPath& fp, int64_t delta) { addAt(fp, fp.len - 1, delta); }

bool push(FieldPath& fp, int64_t value) {
  if (fp.len >= kMaxFieldPathDepth) return false;
  fp.v[fp.len++] = static_cast<int32_t>(value);
  return true;
}

bool pop(FieldPath& fp, uint32_t n) {
  if (n >= static_cast<uint32_t>(fp.len)) return false;
  for (uint32_t i = 0; i < n; ++i) fp.v[--fp.len] = 0;
  return true;
}

void popAllButOne(FieldPath& fp) {
  while (fp.len > 1) fp.v[--fp.len] = 0;
}

}  // namespace

const std::array<FieldPathCode, 40>& fieldPathCodes() {
  static const auto codes = buildCodes();
  return codes;
}

const uint16_t* fieldPathDecodeTable() {
  static const uint16_t* entries = decodeTable().entries.data();
  return entries;
}

uint16_t longFieldPathCode(uint32_t window) {
  for (const auto& [code, entry] : decodeTable().longCodes)
    if ((window & ((1u << code.length) - 1)) == code.bits) return entry;
  return 0;  // unreachable: the code is complete
}

bool applyFieldPathOp(FieldPathOp op, FieldPath& fp, BitReader& r) {
  using O = FieldPathOp;
  auto U = [&] { return static_cast<int64_t>(r.readUBitVarFP()); };
  auto UB = [&] { return static_cast<int64_t>(r.readUBitVar()); };
  auto B = [&](int n) { return static_cast<int64_t>(r.read(n)); };
  switch (op) {
    case O::PlusOne: add(fp, 1); break;
    case O::PlusTwo: add(fp, 2); break;
    case O::PlusThree: add(fp, 3); break;
    case O::PlusFour: add(fp, 4); break;
    case O::PlusN: add(fp, U() + 5); break;
    case O::PushOneLeftDeltaZeroRightZero: if (!push(fp, 0)) return false; break;
    case O::PushOneLeftDeltaZeroRightNonZero: if (!push(fp, U())) return false; break;
    case O::PushOneLeftDeltaOneRightZero: add(fp, 1); if (!push(fp, 0)) return false; break;
    case O::PushOneLeftDeltaOneRightNonZero: add(fp, 1); if (!push(fp, U())) return false; break;
    case O::PushOneLeftDeltaNRightZero: add(fp, U()); if (!push(fp, 0)) return false; break;
    case O::PushOneLeftDeltaNRightNonZero: add(fp, U() + 2); if (!push(fp, U() + 1)) return false; break;
    case O::PushOneLeftDeltaNRightNonZeroPack6Bits: add(fp, B(3) + 2); if (!push(fp, B(3) + 1)) return false; break;
    case O::PushOneLeftDeltaNRightNonZeroPack8Bits: add(fp, B(4) + 2); if (!push(fp, B(4) + 1)) return false; break;
    case O::PushTwoLeftDeltaZero:
    case O::PushTwoPack5LeftDeltaZero:
    case O::PushThreeLeftDeltaZero:
    case O::PushThreePack5LeftDeltaZero:
    case O::PushTwoLeftDeltaOne:
    case O::PushTwoPack5LeftDeltaOne:
    case O::PushThreeLeftDeltaOne:
    case O::PushThreePack5LeftDeltaOne:
    case O::PushTwoLeftDeltaN:
    case O::PushTwoPack5LeftDeltaN:
    case O::PushThreeLeftDeltaN:
    case O::PushThreePack5LeftDeltaN: {
      // Twelve ops, one shape: a left delta of zero, one or N, then two or
      // three pushed components read as field-path varints or 5-bit values.
      int k = static_cast<int>(op) - static_cast<int>(O::PushTwoLeftDeltaZero);
      int delta = k / 4;  // 0: zero, 1: one, 2: N
      bool three = (k % 4) >= 2;
      bool pack5 = (k % 2) == 1;
      if (delta == 1) add(fp, 1);
      if (delta == 2) add(fp, UB() + 2);
      for (int i = 0; i < (three ? 3 : 2); ++i)
        if (!push(fp, pack5 ? B(5) : U())) return false;
      break;
    }
    case O::PushN: {
      int64_t n = UB();
      add(fp, UB());
      for (int64_t i = 0; i < n; ++i)
        if (!push(fp, U())) return false;
      break;
    }
    case O::PushNAndNonTopological: {
      for (int i = 0; i < fp.len; ++i)
        if (r.readBit()) addAt(fp, i, int64_t{r.readVarInt32()} + 1);
      int64_t n = UB();
      for (int64_t i = 0; i < n; ++i)
        if (!push(fp, U())) return false;
      break;
    }
    case O::PopOnePlusOne: if (!pop(fp, 1)) return false; add(fp, 1); break;
    case O::PopOnePlusN: if (!pop(fp, 1)) return false; add(fp, U() + 1); break;
    case O::PopAllButOnePlusOne: popAllButOne(fp); add(fp, 1); break;
    case O::PopAllButOnePlusN: popAllButOne(fp); add(fp, U() + 1); break;
    case O::PopAllButOnePlusNPack3Bits: popAllButOne(fp); add(fp, B(3) + 1); break;
    case O::PopAllButOnePlusNPack6Bits: popAllButOne(fp); add(fp, B(6) + 1); break;
    case O::PopNPlusOne: if (!pop(fp, static_cast<uint32_t>(U()))) return false; add(fp, 1); break;
    case O::PopNPlusN: if (!pop(fp, static_cast<uint32_t>(U()))) return false; add(fp, r.readVarInt32()); break;
    case O::PopNAndNonTopographical:
      if (!pop(fp, static_cast<uint32_t>(U()))) return false;
      for (int i = 0; i < fp.len; ++i)
        if (r.readBit()) addAt(fp, i, r.readVarInt32());
      break;
    case O::NonTopoComplex:
      for (int i = 0; i < fp.len; ++i)
        if (r.readBit()) addAt(fp, i, r.readVarInt32());
      break;
    case O::NonTopoPenultimatePlusOne:
      if (fp.len < 2) return false;
      addAt(fp, fp.len - 2, 1);
      break;
    case O::NonTopoComplexPack4Bits:
      for (int i = 0; i < fp.len; ++i)
        if (r.readBit()) addAt(fp, i, int64_t{r.read(4)} - 7);
      break;
    case O::FieldPathEncodeFinish: break;
  }
  return true;
}

}  // namespace dem
