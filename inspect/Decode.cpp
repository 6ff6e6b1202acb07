/*
 * Turns cells of machine code into readable text. DecodeInstruction works out the opcode and cell
 * count at one address, then words the operands by opcode, using the name functions for codes and
 * the optional symbol names for procedures and variables. DecodeProgram repeats this from address
 * 0, stepping by each decoded length. An unknown code or unreadable operand is shown as its number
 * or raw value, so a damaged program still gives a listing.
 */
#include "inspect/Decode.h"

#include <cstdio>

#include "compiler/cResSymbols.h"
#include "compiler/cSymbTable.h"
#include "inspect/cStackNames.h"
#include "vm/cByteCode.h"

namespace nbx {

// Every name comes from the one table that defines it: the type codes' and the
// operators' in vm/IstroTable.h, the built-ins' in compiler/cResSymbols.h.
std::string TypeName(std::int32_t iType) {
    // The range test comes before the index, so a negative or too large code falls through to the
    // numbered form.
    if (iType >= 0 && iType < kTypeCount) return std::string(kTypeNames[static_cast<std::size_t>(iType)]);
    return "type " + std::to_string(iType);
}

std::string BinaryOperatorName(std::int32_t iOp) {
    if (iOp >= 0 && iOp < kBinOpCount) return std::string(kBinOpTable[static_cast<std::size_t>(iOp)].sName);
    return "op " + std::to_string(iOp);
}

std::string UnaryOperatorName(std::int32_t iOp) {
    if (iOp >= 0 && iOp < kUnOpCount) return std::string(kUnOpTable[static_cast<std::size_t>(iOp)].sName);
    return "op " + std::to_string(iOp);
}

std::string BuiltinName(std::int32_t iId) {
    // Ids are searched for, not used as an index, so the table may have gaps; the first entry with
    // the id wins.
    for (const tBuiltinName& b : kBuiltinNames)
        if (b.lId == iId) return std::string(b.sName);
    return "built-in " + std::to_string(iId);
}

// Doubles each inner quote while copying: the three characters a"b become "a""b" with the outer
// quotes. Values that are not strings return before any quoting.
std::string ValueLiteral(const Value& vValue) {
    std::string s;
    vValue.AppendText(s);
    if (!vValue.IsString()) return s;
    std::string q = "\"";
    for (const char c : s) {
        q += c;
        if (c == '"') q += '"';
    }
    return q + "\"";
}

namespace {

std::string Address(std::int32_t lAddr) {
    char s[16];
    // Pads to five digits, so 4 gives 00004. The longest 32-bit value takes 11 characters and a
    // terminator, which fits the buffer.
    std::snprintf(s, sizeof s, "%05d", static_cast<int>(lAddr));
    return s;
}

// Gives an empty string when no name is known, which the caller takes as a sign to print the
// offset alone. A local offset means something only within one procedure, so lAddr, the address of
// the instruction itself, selects whose frame names apply.
std::string VariableName(const cStackNames* pNames, std::int32_t lAddr, std::int32_t lOffset, bool bLocal) {
    if (!pNames || lOffset < 0) return {};
    if (!bLocal) {
        const auto& tGlobals = pNames->Globals();
        return static_cast<std::size_t>(lOffset) < tGlobals.size() ? tGlobals[static_cast<std::size_t>(lOffset)]
                                                                   : std::string();
    }
    // Only procedures' code touches local variables.
    const cSymbTableEl* pProc = pNames->ProcedureHolding(lAddr);
    if (!pProc) return {};
    const std::vector<std::string> tFrame = cStackNames::FrameNames(*pProc);
    return static_cast<std::size_t>(lOffset) < tFrame.size() ? tFrame[static_cast<std::size_t>(lOffset)]
                                                             : std::string();
}

}  // namespace

std::string tInstruction::Text() const {
    std::string s = Address(lAddress) + ": " + sMnemonic;
    if (!sOperands.empty()) s += " " + sOperands;
    return s;
}

tInstruction DecodeInstruction(const cByteCode& oCode, std::int32_t lAddr, const cStackNames* pNames) {
    tInstruction t;
    t.lAddress = lAddr;
    // Cells outside the code read as empty: decoding never fails.
    auto cell = [&](std::int32_t lAt) { return lAt >= 0 && lAt < oCode.Count() ? oCode.Data(lAt) : Value(); };
    auto operand = [&](std::int32_t lAt, std::int32_t& l) { return cByteCode::OperandOf(cell(lAt), l); };
    t.lOpCode = cByteCode::OpCodeOf(cell(lAddr));
    t.lLength = cByteCode::IstroSize(t.lOpCode);
    // Must return before the mnemonic lookup, because a negative opcode would index outside the
    // table. The cell's raw value is shown as the operand instead.
    if (t.lOpCode < 0) {
        t.sMnemonic = "?";
        t.sOperands = ValueLiteral(cell(lAddr));
        return t;
    }
    t.sMnemonic = std::string(kIstroTable[static_cast<std::size_t>(t.lOpCode)].sMnemonic);
    std::int32_t l = 0;
    // With a length of 1 the next cell already belongs to the following instruction, so it is not
    // read as an operand.
    const bool bOperand = t.lLength > 1 && operand(lAddr + 1, l);
    const std::string sRaw = t.lLength > 1 ? ValueLiteral(cell(lAddr + 1)) : std::string();
    switch (t.lOpCode) {
        // The type code is in the first operand cell and the value in the second, but the text
        // puts the value first, as in 5 (integer).
        case ICONST:
            t.sOperands = ValueLiteral(cell(lAddr + 2)) + " (" + (bOperand ? TypeName(l) : sRaw) + ")";
            break;
        case IFCALL: {
            std::int32_t n = 0;
            const bool bCount = operand(lAddr + 2, n);
            t.sOperands = bOperand ? Address(l) : sRaw;
            // The name is looked up only when symbols were given and the target address could be
            // read; otherwise the address or raw value stands alone.
            if (const cSymbTableEl* p = pNames && bOperand ? pNames->ProcedureAt(l) : nullptr)
                t.sOperands += " " + p->sName;
            t.sOperands += bCount ? ", " + std::to_string(n) + (n == 1 ? " argument" : " arguments")
                                  : ", " + ValueLiteral(cell(lAddr + 2));
            break;
        }
        case IPCALL: t.sOperands = bOperand ? BuiltinName(l) : sRaw; break;
        case INDATA: t.sOperands = bOperand ? std::to_string(l) + (l == 1 ? " cell" : " cells") : sRaw; break;
        case ISTORE:
        case IFETCH: {
            // The second operand cell tells local from global, and so which list of names the
            // offset in the first one refers to.
            const bool bLocal = cByteCode::FlagOf(cell(lAddr + 2));
            t.sOperands = (bLocal ? "local " : "global ") + (bOperand ? std::to_string(l) : sRaw);
            const std::string sName = bOperand ? VariableName(pNames, lAddr, l, bLocal) : std::string();
            if (!sName.empty()) t.sOperands += " (" + sName + ")";
            break;
        }
        case IJUMP:
        case IPOPJF: t.sOperands = bOperand ? Address(l) : sRaw; break;
        case IBINOP: t.sOperands = bOperand ? BinaryOperatorName(l) : sRaw; break;
        case IUNOP: t.sOperands = bOperand ? UnaryOperatorName(l) : sRaw; break;
        case IROW: t.sOperands = "row " + (bOperand ? std::to_string(l) : sRaw); break;
        // Other opcodes show their mnemonic alone, even if they have operand cells.
        default: break;
    }
    return t;
}

std::vector<tInstruction> DecodeProgram(const cByteCode& oCode, const cStackNames* pNames) {
    std::vector<tInstruction> tOut;
    for (std::int32_t a = 0; a < oCode.Count();) {
        tInstruction t = DecodeInstruction(oCode, a, pNames);
        // A length of 0 would keep the loop at the same address forever. The cell that stops the
        // walk is not added to the result.
        if (t.lLength == 0) break;
        a += t.lLength;
        tOut.push_back(std::move(t));
    }
    return tOut;
}

}  // namespace nbx
