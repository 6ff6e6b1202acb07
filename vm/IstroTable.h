#pragma once
// The instruction set, declared once. The store, the listing, the stepper, the
// translator of the fast loop and the workbench all take an opcode's mnemonic,
// length and listed operands from kIstroTable, and an operator's name and result
// type from kBinOpTable/kUnOpTable, so these cannot drift apart between them. The
// static_asserts below hold each table to its enum's order. The layout of a call
// frame on the address stack is in CallFrame.h.
//
//  code  mnemonic  cells  operands                               effect
//   0    INOP       1                                           nothing
//   1    ICONST     3     type code; constant                   push the constant
//   2    IFRAME     1                                           open a call frame
//   3    IFCALL     3     target address; parameter count       call compiled code
//   4    IPCALL     2     built-in procedure id                 call a built-in
//   5    INDATA     2     number of cells                       reserve cells
//   6    ISTORE     3     offset; local flag                    pop into a variable
//   7    IFETCH     3     offset; local flag                    push a variable
//   8    ICHOP      1                                           drop the top
//   9    IRETURN    1                                           return from a call
//  10    IJUMP      2     target address                        jump
//  11    IEND       1                                           stop
//  12    IBINOP     2     operator 0..18 (kBinOpTable)          binary operator
//  13    IUNOP      2     operator 0..2 (kUnOpTable)            unary operator
//  14    IROW       2     source row                            set the current row
//  15    IPOPJF     2     target address                        pop; jump when False

#include <array>
#include <cstdint>
#include <string_view>

namespace nbx {

enum eOpCode : std::int32_t {
    INOP = 0,
    ICONST = 1,
    IFRAME = 2,
    IFCALL = 3,
    IPCALL = 4,
    INDATA = 5,
    ISTORE = 6,
    IFETCH = 7,
    ICHOP = 8,
    IRETURN = 9,
    IJUMP = 10,
    IEND = 11,
    IBINOP = 12,
    IUNOP = 13,
    IROW = 14,
    IPOPJF = 15,
};

inline constexpr std::int32_t kOpCodeCount = 16;

// How the listing shows an operand cell: its text, or 1/0 for a local flag.
enum class eOperandShow : std::uint8_t { Text, Flag };

struct tOperandInfo {
    std::string_view sLabel;  // written before the operand in the listing
    eOperandShow eShow = eOperandShow::Text;
};

struct tIstroInfo {
    eOpCode lOpCode;
    std::string_view sMnemonic;
    std::int32_t lLength;  // cells, opcode included
    std::array<tOperandInfo, 2> tOperands{};  // the listed operands, in cell order
};

inline constexpr std::array<tIstroInfo, kOpCodeCount> kIstroTable = {{
    {INOP, "INOP", 1},
    {ICONST, "ICONST", 3, {{{" type:"}, {" value:"}}}},
    {IFRAME, "IFRAME", 1},
    {IFCALL, "IFCALL", 3, {{{" addr:"}, {" pars:"}}}},
    {IPCALL, "IPCALL", 2, {{{" id:"}}}},
    {INDATA, "INDATA", 2, {{{" "}}}},
    {ISTORE, "ISTORE", 3, {{{" offset:"}, {" local:", eOperandShow::Flag}}}},
    {IFETCH, "IFETCH", 3, {{{" offset:"}, {" local:", eOperandShow::Flag}}}},
    {ICHOP, "ICHOP", 1},
    {IRETURN, "IRETURN", 1},
    {IJUMP, "IJUMP", 2, {{{" "}}}},
    {IEND, "IEND", 1},
    {IBINOP, "IBINOP", 2, {{{" opcode:"}}}},
    {IUNOP, "IUNOP", 2, {{{" opcode:"}}}},
    {IROW, "IROW", 2, {{{" row:"}}}},
    {IPOPJF, "IPOPJF", 2, {{{" addr:"}}}},
}};

// Length in cells of an instruction, from the table.
constexpr std::int32_t IstroLength(eOpCode lOpCode) { return kIstroTable[static_cast<std::size_t>(lOpCode)].lLength; }

namespace detail {
constexpr bool IstroTableIsConsistent() {
    for (std::size_t i = 0; i < kIstroTable.size(); ++i) {
        const tIstroInfo& t = kIstroTable[i];
        if (t.lOpCode != static_cast<std::int32_t>(i) || t.sMnemonic.empty()) return false;
        // Every operand cell is listed, and nothing past the instruction is.
        std::int32_t lListed = 0;
        for (const tOperandInfo& o : t.tOperands) lListed += o.sLabel.empty() ? 0 : 1;
        if (t.lLength != 1 + lListed) return false;
    }
    return true;
}
}  // namespace detail
static_assert(detail::IstroTableIsConsistent(), "kIstroTable: rows in opcode order, one listed operand per cell");

// Binary operator codes (operand of IBINOP).
enum eBinOp : std::int32_t {
    kOpAdd = 0,
    kOpSub = 1,
    kOpMod = 2,
    kOpIntDiv = 3,
    kOpMul = 4,
    kOpDiv = 5,
    kOpPow = 6,
    kOpImp = 7,
    kOpEqv = 8,
    kOpXor = 9,
    kOpOr = 10,
    kOpAnd = 11,
    kOpGe = 12,
    kOpLe = 13,
    kOpGt = 14,
    kOpLt = 15,
    kOpNe = 16,
    kOpEq = 17,
    kOpConcat = 18,
};
inline constexpr std::int32_t kBinOpCount = 19;

// An operator as the language writes it; bBoolean: its result has type code
// Boolean whatever the operands' code (the comparisons).
struct tOperatorInfo {
    std::int32_t lCode;
    std::string_view sName;
    bool bBoolean = false;
};

inline constexpr std::array<tOperatorInfo, kBinOpCount> kBinOpTable = {{
    {kOpAdd, "+"},
    {kOpSub, "-"},
    {kOpMod, "Mod"},
    {kOpIntDiv, "\\"},
    {kOpMul, "*"},
    {kOpDiv, "/"},
    {kOpPow, "^"},
    {kOpImp, "Imp"},
    {kOpEqv, "Eqv"},
    {kOpXor, "Xor"},
    {kOpOr, "Or"},
    {kOpAnd, "And"},
    {kOpGe, ">=", true},
    {kOpLe, "<=", true},
    {kOpGt, ">", true},
    {kOpLt, "<", true},
    {kOpNe, "<>", true},
    {kOpEq, "=", true},
    {kOpConcat, "&"},
}};

// The type code of a binary operator's result follows the operands' code, except
// for the comparisons; false for a code that is no binary operator.
constexpr bool BinOpGivesBoolean(std::int32_t iOp) {
    return iOp >= 0 && iOp < kBinOpCount && kBinOpTable[static_cast<std::size_t>(iOp)].bBoolean;
}

// Unary operator codes (operand of IUNOP).
enum eUnOp : std::int32_t {
    kOpPlus = 0,
    kOpNeg = 1,
    kOpNot = 2,
};
inline constexpr std::int32_t kUnOpCount = 3;

inline constexpr std::array<tOperatorInfo, kUnOpCount> kUnOpTable = {{
    {kOpPlus, "+"},
    {kOpNeg, "-"},
    {kOpNot, "Not"},
}};

namespace detail {
template <std::size_t N>
constexpr bool OperatorsInCodeOrder(const std::array<tOperatorInfo, N>& t) {
    for (std::size_t i = 0; i < N; ++i) {
        if (t[i].lCode != static_cast<std::int32_t>(i) || t[i].sName.empty()) return false;
        // A name stands for one operator of its kind, so that it can be read back.
        for (std::size_t j = 0; j < i; ++j)
            if (t[j].sName == t[i].sName) return false;
    }
    return true;
}
}  // namespace detail
static_assert(detail::OperatorsInCodeOrder(kBinOpTable), "kBinOpTable: rows in operator code order, names unique");
static_assert(detail::OperatorsInCodeOrder(kUnOpTable), "kUnOpTable: rows in operator code order, names unique");

// Built-in procedure ids (operand of IPCALL).
enum eBuiltin : std::int32_t {
    kFnPrint = 0,
    kFnMsgBox = 1,
    kFnCLng = 2,
    kFnCStr = 3,
    kFnInputBox = 4,
    kFnRnd = 5,
};
inline constexpr std::int32_t kBuiltinCount = 6;

// Type codes carried beside every constant and stack cell.
enum eTypeCode : std::int32_t {
    kTypeNone = 0,
    kTypeInteger = 1,
    kTypeString = 2,
    kTypeBoolean = 3,
    kTypeReal = 4,
};
inline constexpr std::int32_t kTypeCount = 5;

// The name of each type code, by code, as every view and legend writes it.
inline constexpr std::array<std::string_view, kTypeCount> kTypeNames = {"empty", "integer", "string", "boolean",
                                                                       "real"};

}  // namespace nbx
