#pragma once
// The instruction set, declared once. The store's length table, the listing and
// the machine all read this table, so an opcode's mnemonic and length cannot drift
// apart between them.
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
//  12    IBINOP     2     operator 0..18                        binary operator
//  13    IUNOP      2     operator 0..2                         unary operator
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

struct tIstroInfo {
    std::string_view sMnemonic;
    std::int32_t lLength;  // cells, opcode included
};

inline constexpr std::array<tIstroInfo, kOpCodeCount> kIstroTable = {{
    {"INOP", 1},
    {"ICONST", 3},
    {"IFRAME", 1},
    {"IFCALL", 3},
    {"IPCALL", 2},
    {"INDATA", 2},
    {"ISTORE", 3},
    {"IFETCH", 3},
    {"ICHOP", 1},
    {"IRETURN", 1},
    {"IJUMP", 2},
    {"IEND", 1},
    {"IBINOP", 2},
    {"IUNOP", 2},
    {"IROW", 2},
    {"IPOPJF", 2},
}};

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

// Unary operator codes (operand of IUNOP).
enum eUnOp : std::int32_t {
    kOpPlus = 0,
    kOpNeg = 1,
    kOpNot = 2,
};
inline constexpr std::int32_t kUnOpCount = 3;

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

}  // namespace nbx
