#pragma once
// The internal form the fast loop of cVirtualMachine::Execute runs: the store's
// instructions translated into entries, operands decoded and checked, constants in
// a pool that already carries their type codes.
//
// Entries are made as the run reaches their addresses, not up front: a program of a
// million lines whose every line runs once would otherwise pay for the translation
// of every cell, operands included, before running a single one. An address that
// is first named (as the entry to go on with, a jump target, a return address) gets
// a pending entry (kFastTranslate) that translates itself in place when it first
// runs. Any address may get an entry, not only instruction starts: a jump may land
// on any cell, operands included, and must then run whatever that cell decodes to,
// exactly as single-stepping would.
//
// An entry may stand for a whole sequence of store instructions that the compiler
// emits all the time ("i = i + 1", "While i < n", a call with its frame, a row mark
// and the instruction behind it, a jump and the instruction at its target). The
// entries of the addresses inside such a sequence keep their own translation, so a
// jump into the middle still runs exactly the instructions from there on. An entry
// covers at most 255 instructions; its count is what the step limit counts.

#include <cstdint>
#include <memory>
#include <vector>

#include "vm/cByteCode.h"

namespace nbx {

// What an entry does. The handlers of binary operators follow after kFastBin: one
// per operator family, operand sources and result destination (see FastBinId).
enum eFastOp : std::uint16_t {
    kFastSlow,            // the stepper runs this cell
    kFastNop,             // nothing (also a lone row mark)
    kFastPushV,           // push variable left
    kFastPushK,           // push constant left
    kFastPushVV,          // push variable left, then variable right
    kFastPushVK,          // push variable left, then constant right
    kFastPushKV,          // push constant left, then variable right
    kFastPushKK,          // push constant left, then constant right
    kFastStore,           // pop into variable dest
    kFastMoveV,           // variable dest = variable left (fetch and store)
    kFastMoveK,           // variable dest = constant left (constant and store)
    kFastChop,            // drop the top
    kFastChopReturn,      // drop the top, then return
    kFastChopFrameData,   // drop the top, then open a frame and reserve dest cells
    kFastJump,            // go to jump
    kFastPopJumpFalse,    // pop a boolean; go to jump when it is False
    kFastFrame,           // open a frame
    kFastFrameData,       // open a frame and reserve dest cells
    kFastData,            // reserve dest cells
    kFastCall,            // call jump (return address right); reserve dest cells there when dest >= 0
    kFastReturn,          // return
    kFastBuiltin,         // clng, cstr or rnd (built-in id code)
    kFastUnary,           // unary operator code on the top
    kFastEnd,             // the run stops
    kFastTranslate,       // pending: translate the entry of address addr in place, then run it
    kFastBin,             // first binary-operator handler
};

// Where a binary operator's operand comes from: the stack, a variable (global or
// local), a constant of the pool, or an integer constant held in the entry itself.
enum eFastSrc : int { kSrcStack = 0, kSrcVar = 1, kSrcConst = 2, kSrcImm = 3 };
// Where its result goes: pushed, stored into a variable, or taken by a conditional
// jump.
enum eFastDst : int { kDstPush = 0, kDstStore = 1, kDstJumpFalse = 2 };
// Operator families with a handler of their own; kBinAny runs operator code.
enum eFastBin : int {
    kBinAdd, kBinSub, kBinMul, kBinDiv, kBinMod, kBinIntDiv,
    kBinLt, kBinLe, kBinGt, kBinGe, kBinEq, kBinNe, kBinAnd, kBinOr, kBinAny,
    kFastBinCount
};

// The store operator each family runs, in eFastBin order; kBinAny runs the
// entry's own operator code.
struct tFastBinOp {
    int iBin;
    std::int32_t iOp;
};
inline constexpr tFastBinOp kFastBinOps[kFastBinCount] = {
    {kBinAdd, kOpAdd}, {kBinSub, kOpSub}, {kBinMul, kOpMul}, {kBinDiv, kOpDiv}, {kBinMod, kOpMod},
    {kBinIntDiv, kOpIntDiv}, {kBinLt, kOpLt}, {kBinLe, kOpLe}, {kBinGt, kOpGt}, {kBinGe, kOpGe},
    {kBinEq, kOpEq}, {kBinNe, kOpNe}, {kBinAnd, kOpAnd}, {kBinOr, kOpOr}, {kBinAny, -1},
};
constexpr bool FastBinOpsInOrder() {
    for (int i = 0; i < kFastBinCount; ++i)
        if (kFastBinOps[i].iBin != i) return false;
    return true;
}
static_assert(FastBinOpsInOrder(), "kFastBinOps: one row per family, in eFastBin order");

// The family with a handler for store operator iOp.
constexpr int FastBinFamily(std::int32_t iOp) {
    for (const tFastBinOp& t : kFastBinOps)
        if (t.iOp == iOp) return t.iBin;
    return kBinAny;
}

// The operand pairs that have handlers; others are not fused.
inline constexpr int kFastPairs[][2] = {{kSrcStack, kSrcStack}, {kSrcStack, kSrcVar}, {kSrcStack, kSrcConst},
                                        {kSrcStack, kSrcImm},   {kSrcVar, kSrcVar},     {kSrcVar, kSrcConst},
                                        {kSrcVar, kSrcImm},     {kSrcConst, kSrcVar},   {kSrcImm, kSrcVar}};
inline constexpr int kFastPairCount = sizeof kFastPairs / sizeof kFastPairs[0];

constexpr int FastPairIndex(int k1, int k2) {
    for (int i = 0; i < kFastPairCount; ++i)
        if (kFastPairs[i][0] == k1 && kFastPairs[i][1] == k2) return i;
    return -1;
}

constexpr std::uint16_t FastBinId(int iBin, int iPair, int iDst) {
    return static_cast<std::uint16_t>(kFastBin + (iBin * 3 + iDst) * kFastPairCount + iPair);
}

inline constexpr int kFastBinEnd = kFastBin + kFastBinCount * 3 * kFastPairCount;

// Integer handlers: the arithmetic shapes the compiler emits in counting loops,
// for two 32-bit integers only, with the space of every variable operand
// (L: 0 all globals, 1 all locals) fixed when translating instead of read at run
// time. An entry gets one when its operator, operand pair, destination and spaces
// are listed here. The first time its operands are anything else (or the result
// leaves 32 bits, or a check fails) the entry is translated again without integer
// or nested handlers (cFastCode::Translate) and runs as that from then on.
// Listed as family, left, right, destination, space; kinds follow kFastBinEnd in
// list order. Comparisons have none: integer comparison handlers, and nested ones
// for "n Mod d = 0", ran fewer instructions yet took longer on the machine than the
// general compare-and-jump (docs/vm.md).
#define NBX_INT_ARITH(X, b)                                                                          \
    X(b, kSrcVar, kSrcImm, kDstPush, 0) X(b, kSrcVar, kSrcImm, kDstPush, 1)                           \
    X(b, kSrcVar, kSrcImm, kDstStore, 0) X(b, kSrcVar, kSrcImm, kDstStore, 1)                         \
    X(b, kSrcVar, kSrcVar, kDstPush, 0) X(b, kSrcVar, kSrcVar, kDstPush, 1)                           \
    X(b, kSrcVar, kSrcVar, kDstStore, 0) X(b, kSrcVar, kSrcVar, kDstStore, 1)                         \
    X(b, kSrcStack, kSrcStack, kDstPush, 0) X(b, kSrcStack, kSrcStack, kDstStore, 0)                  \
    X(b, kSrcStack, kSrcStack, kDstStore, 1) X(b, kSrcStack, kSrcImm, kDstPush, 0)
// And and Or here take two booleans (a While on two conditions).
#define NBX_INT_HANDLERS(X)                                                                          \
    NBX_INT_ARITH(X, kBinAdd) NBX_INT_ARITH(X, kBinSub) NBX_INT_ARITH(X, kBinMul) NBX_INT_ARITH(X, kBinMod) \
    X(kBinAnd, kSrcStack, kSrcStack, kDstJumpFalse, 0) X(kBinOr, kSrcStack, kSrcStack, kDstJumpFalse, 0)

struct tFastIntShape {
    int iBin, k1, k2, iDst, iSpace;
};
#define NBX_INT_SHAPE(b, k1, k2, d, l) {b, k1, k2, d, l},
inline constexpr tFastIntShape kFastIntShapes[] = {NBX_INT_HANDLERS(NBX_INT_SHAPE)};
#undef NBX_INT_SHAPE
inline constexpr int kFastIntCount = sizeof kFastIntShapes / sizeof kFastIntShapes[0];

// The integer handler's kind for this shape, or kFastSlow when it has none.
constexpr std::uint16_t FastIntId(int iBin, int k1, int k2, int iDst, int iSpace) {
    for (int i = 0; i < kFastIntCount; ++i) {
        const tFastIntShape& t = kFastIntShapes[i];
        if (t.iBin == iBin && t.k1 == k1 && t.k2 == k2 && t.iDst == iDst && t.iSpace == iSpace)
            return static_cast<std::uint16_t>(kFastBinEnd + i);
    }
    return kFastSlow;
}

inline constexpr int kFastIntEnd = kFastBinEnd + kFastIntCount;

// Nested integer handlers: "v = w op (x op2 k)" with k an immediate and v, w, x
// all globals or all locals (the shape of "s = s + i Mod 7"), one entry for the
// six instructions, on 32-bit integers only; anything else gives way as an integer
// handler does. Listed as outer family, inner family, space.
#define NBX_NEST_INNER(X, bo)                                                                        \
    X(bo, kBinMod, 0) X(bo, kBinMod, 1) X(bo, kBinMul, 0) X(bo, kBinMul, 1) X(bo, kBinAdd, 0)         \
    X(bo, kBinAdd, 1) X(bo, kBinSub, 0) X(bo, kBinSub, 1)
#define NBX_NEST_HANDLERS(X) NBX_NEST_INNER(X, kBinAdd) NBX_NEST_INNER(X, kBinSub)

struct tFastNestShape {
    int iOuter, iInner, iSpace;
};
#define NBX_NEST_SHAPE(bo, bi, l) {bo, bi, l},
inline constexpr tFastNestShape kFastNestShapes[] = {NBX_NEST_HANDLERS(NBX_NEST_SHAPE)};
#undef NBX_NEST_SHAPE
inline constexpr int kFastNestCount = sizeof kFastNestShapes / sizeof kFastNestShapes[0];

// The nested handler's kind for this shape, or kFastSlow when it has none.
constexpr std::uint16_t FastNestId(int iOuter, int iInner, int iSpace) {
    for (int i = 0; i < kFastNestCount; ++i) {
        const tFastNestShape& t = kFastNestShapes[i];
        if (t.iOuter == iOuter && t.iInner == iInner && t.iSpace == iSpace)
            return static_cast<std::uint16_t>(kFastIntEnd + i);
    }
    return kFastSlow;
}

inline constexpr int kFastNestEnd = kFastIntEnd + kFastNestCount;

inline constexpr int kFastOpCount = kFastNestEnd;

// One entry. Targets and constants are pointers, so that the loop needs no base
// registers for them; variable offsets are never negative (a negative one is left
// to the stepper).
struct tFast {
    const void* handler = nullptr;     // where the loop runs it (set by the loop itself)
    const tFast* next = nullptr;       // the entry after the sequence
    const tFast* jump = nullptr;       // jump or call target
    const Value* leftConst = nullptr;  // left constant operand
    const Value* rightConst = nullptr; // right constant operand
    std::int32_t left = 0;             // left variable offset
    std::int32_t right = 0;            // right variable offset; the return address of a call
    std::int32_t dest = 0;             // destination variable offset; the cells a frame, call or INDATA reserves
    std::int32_t immediate = 0;        // the integer constant of an immediate operand
    std::int32_t row = 0;              // row of the last row mark among the instructions
    std::int32_t addr = 0;             // the address this entry translates
    std::int32_t tag = 0;              // the type code of the immediate operand
    std::uint16_t op = kFastSlow;
    std::uint8_t steps = 1;            // store instructions this entry stands for
    std::uint8_t code = 0;             // operator code, built-in id
    std::uint8_t hasRow = 0;           // a row mark is among them
    std::uint8_t leftLocal = 0;        // the left variable is a local
    std::uint8_t rightLocal = 0;       // the right variable is a local
    std::uint8_t destLocal = 0;        // the destination is a local
};

class cFastCode {
public:
    // Prepares the translation of oCode, which must stay unchanged while this lives.
    // kHandlers (indexed by entry kind) gives each entry its handler; nullptr leaves
    // them unset. Addresses past the store's room get slow entries, so that running
    // off its end reaches the stepper, which reports the read outside the store.
    cFastCode(const cByteCode& oCode, const void* const* kHandlers);
    ~cFastCode();
    cFastCode(const cFastCode&) = delete;
    cFastCode& operator=(const cFastCode&) = delete;

    // The entry of lAddr (an address past the last entry's is taken as the last),
    // pending when it is new. May allocate.
    tFast* EntryAt(std::int32_t lAddr);
    // The entry of lAddr if it has one already, else nullptr; allocates nothing.
    const tFast* Existing(std::int32_t lAddr) const noexcept {
        const std::uint32_t l = static_cast<std::uint32_t>(lAddr);
        const std::uint32_t i = l < mlAddrs ? mpAt[l] : 0;
        return i ? &mpChunks[i >> kChunkBits][i & (kChunkEntries - 1)] : nullptr;
    }
    // Turns the pending entry f, one of this code's, into the translation of its
    // address; bGeneral: without integer or nested handlers (an entry that has seen
    // other operands is translated again so). May allocate; f stays as it was when
    // that fails.
    void Translate(const tFast& f, bool bGeneral = false);
    // Highest address of the store's room.
    std::int32_t MaxPC() const noexcept { return mlMaxPC; }

private:
    static constexpr std::uint32_t kChunkBits = 10;
    static constexpr std::uint32_t kChunkEntries = 1u << kChunkBits;

    class cTranslator;

    const cByteCode& moCode;
    const void* const* mkHandlers;
    std::int32_t mlMaxPC;
    std::uint32_t mlAddrs;                 // addresses with a place in mpAt
    std::vector<std::uint32_t> mvAt;       // per address: its entry's number, 0 for none yet
    std::uint32_t* mpAt = nullptr;         // mvAt.data()
    std::vector<tFast*> mvChunks;          // entries by number (number 0 is never used)
    tFast* const* mpChunks = nullptr;      // mvChunks.data()
    std::uint32_t mlEntries = 1;           // entries made, plus one
    std::vector<std::unique_ptr<Value[]>> mvPoolChunks;  // constants, never moved
    std::uint32_t mlPoolUsed = kChunkEntries;           // used cells of the last pool chunk
    std::unique_ptr<cTranslator> mpTranslator;
    const Value* Pooled(const Value& v);
};

}  // namespace nbx
