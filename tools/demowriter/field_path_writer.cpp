/*
 * Encodes an entity record's field paths as Huffman-coded operations. buildCodes derives the code
 * of each of the 40 operations from the parser table's weights, and opCodes builds this once and
 * caches it. writeFieldPaths starts from the path {-1}. For each path, step writes one operation
 * with its operands to turn the previous path into the next, preferring short special cases and
 * falling back to the non-topological forms. A finish operation ends the list.
 */
#include "field_path_writer.h"

#include <algorithm>

namespace demowriter {

namespace {

using dem::FieldPathOp;

std::array<OpCode, 40> buildCodes() {
  struct Node {
    uint64_t weight;
    int value;
    int left = -1, right = -1;
  };
  std::vector<Node> nodes;
  std::vector<int> queue;
  for (int i = 0; i < 40; ++i) {
    uint32_t w = dem::kFieldPathOps[i].weight;
    // A zero weight counts as 1, so every operation still gets a leaf and a code.
    nodes.push_back({w == 0 ? 1u : w, i});
    queue.push_back(i);
  }
  // Lowest weight first; on equal weight the larger value first.
  auto popFirst = [&] {
    // The tie rule fixes the tree's shape; a different rule would give equal-weight operations
    // different codes.
    auto it = std::min_element(queue.begin(), queue.end(), [&](int a, int b) {
      if (nodes[a].weight != nodes[b].weight) return nodes[a].weight < nodes[b].weight;
      return nodes[a].value > nodes[b].value;
    });
    int n = *it;
    queue.erase(it);
    return n;
  };
  int nextValue = 40;
  while (queue.size() > 1) {
    int a = popFirst();
    int b = popFirst();
    // Merged nodes are numbered from 40 up, so on equal weight they are taken before leaves.
    nodes.push_back({nodes[a].weight + nodes[b].weight, nextValue++, a, b});
    queue.push_back(static_cast<int>(nodes.size()) - 1);
  }
  std::array<OpCode, 40> codes{};
  struct Walk {
    int node;
    OpCode code;
  };
  // After merging, the queue's single entry is the root.
  std::vector<Walk> stack{{queue.front(), {}}};
  while (!stack.empty()) {
    Walk w = stack.back();
    stack.pop_back();
    const Node& n = nodes[w.node];
    if (n.left < 0) {
      codes[n.value] = w.code;
      continue;
    }
    // The left branch adds a 0 and the right branch a 1 at bit position length. Since bit 0 is
    // written first, the root's branch is the first bit emitted.
    stack.push_back({n.left, {w.code.bits, w.code.length + 1}});
    stack.push_back({n.right, {w.code.bits | (1u << w.code.length), w.code.length + 1}});
  }
  return codes;
}

// PushN: extend the last component by `delta`, then push `pushed` values.
void pushN(BitWriter& w, uint32_t delta, const Path& next, size_t from) {
  writeOp(w, FieldPathOp::PushN);
  // Operands in order: the number of pushed components, the delta, then each pushed value.
  w.writeUBitVar(static_cast<uint32_t>(next.size() - from));
  w.writeUBitVar(delta);
  for (size_t i = from; i < next.size(); ++i) w.writeUBitVarFP(static_cast<uint32_t>(next[i]));
}

void plus(BitWriter& w, int32_t d) {
  switch (d) {
    case 1: writeOp(w, FieldPathOp::PlusOne); break;
    case 2: writeOp(w, FieldPathOp::PlusTwo); break;
    case 3: writeOp(w, FieldPathOp::PlusThree); break;
    case 4: writeOp(w, FieldPathOp::PlusFour); break;
    default:
      writeOp(w, FieldPathOp::PlusN);
      // PlusN carries d minus 5, e.g. 7 is sent as 2. step calls plus only with d above 0.
      w.writeUBitVarFP(static_cast<uint32_t>(d - 5));
  }
}

// One level deeper: the common single-push operations, as the game uses them.
void pushOne(BitWriter& w, int32_t delta, int32_t value) {
  if (delta == 0 && value == 0) {
    writeOp(w, FieldPathOp::PushOneLeftDeltaZeroRightZero);
  } else if (delta == 0) {
    writeOp(w, FieldPathOp::PushOneLeftDeltaZeroRightNonZero);
    w.writeUBitVarFP(static_cast<uint32_t>(value));
  } else if (delta == 1 && value == 0) {
    writeOp(w, FieldPathOp::PushOneLeftDeltaOneRightZero);
  } else if (delta == 1) {
    writeOp(w, FieldPathOp::PushOneLeftDeltaOneRightNonZero);
    w.writeUBitVarFP(static_cast<uint32_t>(value));
  } else if (value == 0) {
    writeOp(w, FieldPathOp::PushOneLeftDeltaNRightZero);
    w.writeUBitVarFP(static_cast<uint32_t>(delta));
  } else {
    writeOp(w, FieldPathOp::PushOneLeftDeltaNRightNonZero);
    // Here delta is at least 2 and value is non-zero, so they are sent less 2 and less 1. For
    // example, delta 3 and value 4 become 1 and 3.
    w.writeUBitVarFP(static_cast<uint32_t>(delta - 2));
    w.writeUBitVarFP(static_cast<uint32_t>(value - 1));
  }
}

// Each operation yields exactly one path, so every step from one path to
// the next is a single operation.
void step(BitWriter& w, const Path& prev, const Path& next) {
  const size_t lp = prev.size(), ln = next.size();
  const size_t shared = std::min(lp, ln);
  // Same parent: only the last component of prev moves (forward).
  const bool sameParent = ln >= lp && std::equal(prev.begin(), prev.end() - 1, next.begin());
  // For example, from {-1} to {0} lastDelta is 1, so the first path at depth one costs a single
  // PlusOne.
  const int32_t lastDelta = ln >= lp ? next[lp - 1] - prev[lp - 1] : 0;
  if (ln == lp) {
    if (sameParent && lastDelta > 0) return plus(w, lastDelta);
    // Any other same-depth step sends a changed bit per component, plus a zig-zag delta where it
    // changed.
    writeOp(w, FieldPathOp::NonTopoComplex);
    for (size_t i = 0; i < ln; ++i) {
      int32_t d = next[i] - prev[i];
      w.writeBit(d != 0);
      if (d != 0) w.writeVarInt32(d);
    }
    return;
  }
  if (ln > lp) {
    if (sameParent && lastDelta >= 0) {
      if (ln == lp + 1) return pushOne(w, lastDelta, next[lp]);
      return pushN(w, static_cast<uint32_t>(lastDelta), next, lp);
    }
    writeOp(w, FieldPathOp::PushNAndNonTopological);
    for (size_t i = 0; i < lp; ++i) {
      int32_t d = next[i] - prev[i];
      w.writeBit(d != 0);
      if (d != 0) w.writeVarInt32(d - 1);  // this operation adds one more
    }
    w.writeUBitVar(static_cast<uint32_t>(ln - lp));
    for (size_t i = lp; i < ln; ++i) w.writeUBitVarFP(static_cast<uint32_t>(next[i]));
    return;
  }
  // Shallower: pop, then adjust.
  const uint32_t popCount = static_cast<uint32_t>(lp - ln);
  const int32_t d = next[ln - 1] - prev[ln - 1];
  // For example, {3,2,1} to {5} has d = 2 and writes PopAllButOnePlusN with operand 1.
  if (ln == 1 && d >= 1) {
    if (d == 1) return writeOp(w, FieldPathOp::PopAllButOnePlusOne);
    writeOp(w, FieldPathOp::PopAllButOnePlusN);
    return w.writeUBitVarFP(static_cast<uint32_t>(d - 1));
  }
  // Here shared equals ln, so this compares all but the last component of next with the front of
  // prev.
  if (std::equal(next.begin(), next.begin() + static_cast<long>(shared) - 1, prev.begin())) {
    // For example, {2,4,1} to {2,5} pops one level and adds 1: PopOnePlusOne.
    if (popCount == 1 && d == 1) return writeOp(w, FieldPathOp::PopOnePlusOne);
    if (d == 1) {
      writeOp(w, FieldPathOp::PopNPlusOne);
      return w.writeUBitVarFP(popCount);
    }
    writeOp(w, FieldPathOp::PopNPlusN);
    w.writeUBitVarFP(popCount);
    return w.writeVarInt32(d);
  }
  // Otherwise it pops, then sends a changed bit and zig-zag delta for each of the ln remaining
  // components.
  writeOp(w, FieldPathOp::PopNAndNonTopographical);
  w.writeUBitVarFP(popCount);
  for (size_t i = 0; i < ln; ++i) {
    int32_t di = next[i] - prev[i];
    w.writeBit(di != 0);
    if (di != 0) w.writeVarInt32(di);
  }
}

}  // namespace

const std::array<OpCode, 40>& opCodes() {
  static const std::array<OpCode, 40> codes = buildCodes();
  return codes;
}

void writeOp(BitWriter& w, dem::FieldPathOp op) {
  const OpCode& c = opCodes()[static_cast<size_t>(op)];
  w.write(c.bits, c.length);
}

void writeFieldPaths(BitWriter& w, const std::vector<Path>& paths) {
  // Starting from {-1} lets the first path be reached by the same step rules as every later one.
  Path prev{-1};
  for (const Path& p : paths) {
    step(w, prev, p);
    prev = p;
  }
  writeOp(w, FieldPathOp::FieldPathEncodeFinish);
}

}  // namespace demowriter
