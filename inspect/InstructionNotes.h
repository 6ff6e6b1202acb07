#pragma once
// What each instruction does, in a learner's words: its operands, its meaning and
// its effect on each of the two stacks. One text per instruction, for every place
// that explains one: the Legend of both front ends and the instruction reference
// (docs/instructions.md, written by InstructionReference from these notes and a
// real listing, and checked against them by a test).

#include <cstdint>
#include <string>
#include <string_view>

namespace nbx {

class GrammarParser;

struct tInstructionNote {
    std::string_view sOperands;   // "target address; parameter count"; empty for none
    std::string_view sMeaning;    // one line
    std::string_view sVarStack;   // what it does to the variable stack; "-" for nothing
    std::string_view sAddrStack;  // what it does to the address stack; "-" for nothing
};

// The note of an opcode; an empty note for a code that is no instruction.
const tInstructionNote& InstructionNote(std::int32_t lOpCode);

// The instruction reference in Markdown: every instruction with its code, cells,
// operands, meaning, the effect on both stacks and an example from the listing of
// a small program compiled with oParser (the library at sLibraryPath), then the
// operators, the built-ins and the type codes. The same inputs give the same text.
std::string InstructionReference(GrammarParser& oParser, const std::string& sLibraryPath);

}  // namespace nbx
