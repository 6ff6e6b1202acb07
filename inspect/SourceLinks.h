#pragma once
// The ties between the program text and its bytecode listing, by the source
// map's statements: a line of the text stands for the statements on it, an
// instruction for the statement it belongs to, from its first token to its last.
// Code that belongs to no statement (the jump over a procedure, its entry, the
// final IEND) and the resource library's code are tied to no line.

#include <cstdint>
#include <vector>

#include "compiler/cSourceMap.h"

namespace nbx {

class cCodeMap;

// The addresses of the instructions of every statement of the program text that
// lies on lLine (a statement over several lines lies on each), in address order.
// oListing says where instructions begin.
std::vector<std::int32_t> InstructionsOfLine(const cSourceMap& oMap, const cCodeMap& oListing, std::int32_t lLine);

// The span of the statement of the instruction at lAddr; an unknown span (line 0)
// when it belongs to none or to the resource library.
tSourceSpan StatementSpanAt(const cSourceMap& oMap, std::int32_t lAddr);

}  // namespace nbx
