#pragma once
// How the fast loop (cVmRunner.cpp) gets from one entry to the next: the handler
// lists and the dispatch macros, kept apart from what the handlers do.
//
// Two ways, the same handlers:
//  - threaded (GCC and Clang): each entry holds the address of its handler's label,
//    and every handler ends with its own indirect jump to the next one, which the
//    processor predicts far better than the one shared jump of a switch;
//  - a plain switch on the entry's kind, when NBX_VM_SWITCH is defined or the
//    compiler has no label addresses. The machine's tests are also built this way
//    (vm_tests_switch), so both stay right.
//
// The runner writes a handler as
//     vmcase(kFastPushV) { ...; vmfinish(pc->next); }
// and a binary-operator handler, one per family, operand pair and destination
// (eFastBin, kFastPairs, eFastDst), as vmcase_bin(B, K1, K2, KD); an integer
// handler (NBX_INT_HANDLERS) as vmcase_int(B, K1, K2, KD, L), a nested one
// (NBX_NEST_HANDLERS) as vmcase_nest(BO, BI, L). The label table
// of the threaded form is indexed by entry kind, so its lists below must follow
// the order of eFastOp and of FastBinId; static_asserts hold them to it.

#include <cstddef>
#include <cstdint>

#include "vm/cFastCode.h"

// Handlers are always inlined into the loop: the registers are passed by
// reference, and they can stay in machine registers only if no call sees them.
#if defined(__GNUC__)
#define NBX_ALWAYS_INLINE inline __attribute__((always_inline))
#define NBX_NOINLINE __attribute__((noinline))
#else
#define NBX_ALWAYS_INLINE inline
#define NBX_NOINLINE
#endif

// Every entry kind below kFastBin, in eFastOp order.
#define NBX_FAST_OPS(X)                                                                                  \
    X(kFastSlow) X(kFastNop) X(kFastPushV) X(kFastPushK) X(kFastPushVV) X(kFastPushVK) X(kFastPushKV)   \
    X(kFastPushKK) X(kFastStore) X(kFastMoveV) X(kFastMoveK) X(kFastChop) X(kFastChopReturn)            \
    X(kFastChopFrameData) X(kFastJump) X(kFastPopJumpFalse) X(kFastFrame) X(kFastFrameData) X(kFastData) \
    X(kFastCall) X(kFastReturn) X(kFastBuiltin) X(kFastUnary) X(kFastEnd)       \
    X(kFastTranslate)

// Every binary-operator handler, in FastBinId order: family, then destination,
// then operand pair (the pairs in kFastPairs order).
#define NBX_BIN_PAIRS(X, b, d)                                                                \
    X(b, kSrcStack, kSrcStack, d) X(b, kSrcStack, kSrcVar, d) X(b, kSrcStack, kSrcConst, d)   \
    X(b, kSrcStack, kSrcImm, d) X(b, kSrcVar, kSrcVar, d) X(b, kSrcVar, kSrcConst, d)         \
    X(b, kSrcVar, kSrcImm, d) X(b, kSrcConst, kSrcVar, d) X(b, kSrcImm, kSrcVar, d)
#define NBX_BIN_DESTS(X, b) NBX_BIN_PAIRS(X, b, kDstPush) NBX_BIN_PAIRS(X, b, kDstStore) NBX_BIN_PAIRS(X, b, kDstJumpFalse)
#define NBX_BIN_HANDLERS(X)                                                                             \
    NBX_BIN_DESTS(X, kBinAdd) NBX_BIN_DESTS(X, kBinSub) NBX_BIN_DESTS(X, kBinMul) NBX_BIN_DESTS(X, kBinDiv) \
    NBX_BIN_DESTS(X, kBinMod) NBX_BIN_DESTS(X, kBinIntDiv) NBX_BIN_DESTS(X, kBinLt) NBX_BIN_DESTS(X, kBinLe) \
    NBX_BIN_DESTS(X, kBinGt) NBX_BIN_DESTS(X, kBinGe) NBX_BIN_DESTS(X, kBinEq) NBX_BIN_DESTS(X, kBinNe)    \
    NBX_BIN_DESTS(X, kBinAnd) NBX_BIN_DESTS(X, kBinOr) NBX_BIN_DESTS(X, kBinAny)

namespace nbx::dispatch {

#define NBX_KIND_OF_OP(name) static_cast<std::uint16_t>(name),
#define NBX_KIND_OF_BIN(b, k1, k2, d) FastBinId(b, FastPairIndex(k1, k2), d),
#define NBX_KIND_OF_INT(b, k1, k2, d, l) FastIntId(b, k1, k2, d, l),
#define NBX_KIND_OF_NEST(bo, bi, l) FastNestId(bo, bi, l),
inline constexpr std::uint16_t kListedKinds[] = {NBX_FAST_OPS(NBX_KIND_OF_OP) NBX_BIN_HANDLERS(NBX_KIND_OF_BIN)
                                                     NBX_INT_HANDLERS(NBX_KIND_OF_INT)
                                                         NBX_NEST_HANDLERS(NBX_KIND_OF_NEST)};
#undef NBX_KIND_OF_OP
#undef NBX_KIND_OF_BIN
#undef NBX_KIND_OF_INT
#undef NBX_KIND_OF_NEST

constexpr bool ListedInKindOrder() {
    for (std::size_t i = 0; i < sizeof kListedKinds / sizeof kListedKinds[0]; ++i)
        if (kListedKinds[i] != i) return false;
    return true;
}
static_assert(sizeof kListedKinds / sizeof kListedKinds[0] == kFastOpCount, "a handler for every entry kind");
static_assert(ListedInKindOrder(), "the handler lists follow eFastOp and FastBinId");

}  // namespace nbx::dispatch

// The loop that uses these has the registers pc (the entry to run) and fuel (the
// instructions left before the next check), and a label refuel for an entry that
// does not fit into the fuel left. Its shape is
//     for (;;) {
//         if (pc->steps > fuel) goto refuel;
//         fuel -= pc->steps;
//         vmdispatch(pc->op) { vmcase(...) ... }
//     refuel: ...
//     }
#if defined(__GNUC__) && !defined(NBX_VM_SWITCH)
#define NBX_THREADED 1
#define vmdispatch(kind) goto* pc->handler;
// The label of each handler, and the table of their addresses in kind order.
#define vmcase(name) L_##name:
#define vmcase_bin(b, k1, k2, d) L_B_##b##_##k1##_##k2##_##d:
#define NBX_LABEL_OF_OP(name) &&L_##name,
#define vmcase_int(b, k1, k2, d, l) L_I_##b##_##k1##_##k2##_##d##_##l:
#define NBX_LABEL_OF_BIN(b, k1, k2, d) &&L_B_##b##_##k1##_##k2##_##d,
#define vmcase_nest(bo, bi, l) L_N_##bo##_##bi##_##l:
#define NBX_LABEL_OF_INT(b, k1, k2, d, l) &&L_I_##b##_##k1##_##k2##_##d##_##l,
#define NBX_LABEL_OF_NEST(bo, bi, l) &&L_N_##bo##_##bi##_##l,
#define vmlabels()                                                                                             \
    {NBX_FAST_OPS(NBX_LABEL_OF_OP) NBX_BIN_HANDLERS(NBX_LABEL_OF_BIN) NBX_INT_HANDLERS(NBX_LABEL_OF_INT) \
         NBX_NEST_HANDLERS(NBX_LABEL_OF_NEST)}
// Runs the entry at pc, straight from the handler that finished.
#define vmnext()                              \
    do {                                      \
        if (pc->steps > fuel) goto refuel;    \
        fuel -= pc->steps;                    \
        goto* pc->handler;                    \
    } while (0)
#else
#define NBX_THREADED 0
#define vmdispatch(kind) switch (kind)
#define vmcase(name) case name:
#define vmcase_bin(b, k1, k2, d) case FastBinId(b, FastPairIndex(k1, k2), d):
#define vmcase_int(b, k1, k2, d, l) case FastIntId(b, k1, k2, d, l):
#define vmcase_nest(bo, bi, l) case FastNestId(bo, bi, l):
// Back to the top of the loop, which runs the entry at pc.
#define vmnext() continue

#endif
