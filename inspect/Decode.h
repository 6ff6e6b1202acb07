#pragma once
// Instructions and values as a learner reads them: mnemonics with operator and
// built-in names instead of codes, constants with their type, jump targets and
// variables with their names where the symbol tables know them. Every decoding
// of an instruction goes through DecodeInstruction, so a change to the
// instruction set is made in one place.

#include <cstdint>
#include <string>
#include <vector>

#include "vm/Value.h"

namespace nbx {

class cByteCode;
class cStackNames;

// "empty", "integer", "string", "boolean", "real"; "type N" for another code.
std::string TypeName(std::int32_t iType);
// The operator as the dialect writes it ("&", "Mod", "<>"); "op N" when unknown.
std::string BinaryOperatorName(std::int32_t iOp);
std::string UnaryOperatorName(std::int32_t iOp);
// The built-in procedure ("print", "inputbox"); "built-in N" when unknown.
std::string BuiltinName(std::int32_t iId);
// A value as a literal of the dialect: strings quoted (inner quotes doubled),
// everything else as the machine prints it.
std::string ValueLiteral(const Value& vValue);

struct tInstruction {
    std::int32_t lAddress = 0;
    std::int32_t lOpCode = -1;  // -1: the cell holds no opcode
    std::int32_t lLength = 0;   // cells, 0 for no opcode
    std::string sMnemonic;
    std::string sOperands;
    // "00004: IBINOP &"
    std::string Text() const;
    bool operator==(const tInstruction&) const = default;
};

// The instruction at lAddr. pNames (may be null) names procedures and variables.
tInstruction DecodeInstruction(const cByteCode& oCode, std::int32_t lAddr, const cStackNames* pNames = nullptr);
// Every instruction from address 0, as the listing walks them; stops at a cell
// that holds no opcode.
std::vector<tInstruction> DecodeProgram(const cByteCode& oCode, const cStackNames* pNames = nullptr);

}  // namespace nbx
