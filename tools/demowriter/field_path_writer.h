// Encodes the list of field paths of one entity record: the Huffman-coded
// operations that walk from one path to the next, ending with
// FieldPathEncodeFinish. The code is built from the parser's operation table
// (dem/field_path_ops.h), so writer and parser share one source of truth.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bit_writer.h"
#include "parser/field_path_ops.h"

namespace demowriter {

using Path = std::vector<int32_t>;  // indices from the class serializer down

struct OpCode {
  uint32_t bits = 0;  // bit 0 is written first
  int length = 0;
};

// The code of every operation, in table order.
const std::array<OpCode, 40>& opCodes();

void writeOp(BitWriter& w, dem::FieldPathOp op);

// Writes the operations that produce `paths` in order, then the finish op.
// Paths should be sorted (as the game sends them); any order still decodes.
void writeFieldPaths(BitWriter& w, const std::vector<Path>& paths);

}  // namespace demowriter
