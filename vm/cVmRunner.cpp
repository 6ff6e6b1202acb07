// The fast loop behind cVirtualMachine::Execute. It runs the translation of the
// store (cFastCode.h): one entry per address, many of them standing for a whole
// sequence of store instructions.
//
// Only the successful path of an entry is handled here, and an entry commits all
// of its instructions or none. Whenever anything is unusual (a cell that is no
// valid instruction, a stack that must grow or is empty, an index outside the
// stack, mismatched type codes, an operation that fails, an entry that would cross
// a stop/step-limit check) the loop writes its registers back and lets the
// reference stepper run one instruction. The stepper then either carries it out or
// raises exactly the error a stepped run raises, with the same stacks and
// registers; the loop goes on from the address the stepper left. So error
// behaviour needs no second implementation.
//
// Registers live in locals; they are written back (NBX_SYNC) before anything that
// can look at the machine or throw, and reloaded (NBX_LOAD) afterwards. Nothing
// else in the loop throws: calls that may allocate are wrapped and, on failure,
// hand the instruction to the stepper.
//
// Binary operators have a handler per operator family, operand sources and result
// destination, each with the common cases inline: two 32-bit integers (widening to
// a double on overflow, as the operators do), integers mixed with doubles, two
// booleans for And/Or, two strings for comparisons. Everything else goes through
// BinaryOperation, the same code the stepper uses.
//
// Cells above the top of the variable stack never own a string: pops release
// strings, so a push may write a number into such a cell without releasing it.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "vm/Operators.h"
#include "vm/cFastCode.h"
#include "vm/cVirtualMachine.h"

namespace nbx {

namespace {

// Instructions between two looks at the stop request and the step limit.
constexpr std::uint32_t kCheckInterval = 4096;
// Looks between two calls of the host's event pump.
constexpr std::uint32_t kPumpEvery = 64;

// Handlers are always inlined into the loop: the registers are passed by
// reference, and they can stay in machine registers only if no call sees them.
#if defined(__GNUC__)
#define NBX_ALWAYS_INLINE inline __attribute__((always_inline))
#define NBX_NOINLINE __attribute__((noinline))
#else
#define NBX_ALWAYS_INLINE inline
#define NBX_NOINLINE
#endif

constexpr bool IsCompareOp(int iOp) { return iOp >= kOpGe && iOp <= kOpEq; }
constexpr bool IsCompareBin(int iBin) { return iBin >= kBinLt && iBin <= kBinNe; }

constexpr std::int32_t kOpOfBin[kFastBinCount] = {kOpAdd, kOpSub, kOpMul, kOpDiv, kOpMod, kOpIntDiv, kOpLt, kOpLe,
                                                  kOpGt,  kOpGe,  kOpEq,  kOpNe,  kOpAnd, kOpOr, -1};

// Calls that may allocate, and so throw, are wrapped: nothing in the fast loop
// throws. A failure here just hands the instruction to the stepper, which runs it
// again and lets the exception out with the machine's state written back.
NBX_NOINLINE bool Generic(int iOp, const Value& l, const Value& r, Value& vOut) noexcept {
    try {
        return BinaryOperation(iOp, l, r, vOut) == 0;
    } catch (...) {
        return false;
    }
}

// The text form as a string Value, without an intermediate std::string for
// integers. False when memory ran out.
bool TextValue(const Value& v, Value& vOut) noexcept {
    try {
        if (v.IsString()) {
            vOut = v;
        } else if (v.IsInteger()) {
            char buf[16];
            auto res = std::to_chars(buf, buf + sizeof buf, v.AsInt32());
            vOut = Value(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
        } else {
            vOut = Value(v.ToText());
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool NextRandom(RandomSource& oSource, float& fOut) noexcept {
    try {
        fOut = oSource.Next();
        return true;
    } catch (...) {
        return false;
    }
}

// The result of clng, cstr or rnd written into the frame's result slot. pTop may
// be the slot itself. False when the stepper must take over.
NBX_NOINLINE bool BuiltinInto(int iId, const Value* pTop, Value& vSlot, RandomSource& oRandom) noexcept {
    Value vOut;
    std::int32_t lType = kTypeInteger;
    if (iId == kFnCStr) {
        if (!TextValue(*pTop, vOut)) return false;
        lType = kTypeString;
    } else if (iId == kFnCLng) {
        std::int32_t l = 0;
        if (!ValueToInt32(*pTop, l)) return false;
        vOut = Value(l);
    } else {
        float f = 0;
        if (!NextRandom(oRandom, f)) return false;
        if (!(f >= 0.0f && f < 1.0f)) f = 0.0f;
        vOut = Value(f);
    }
    vSlot = std::move(vOut);
    vSlot.SetTag(lType);
    return true;
}

// A unary operator applied to a stack cell, keeping its type code.
NBX_NOINLINE bool UnaryInPlace(int iOp, Value& v) noexcept {
    Value vOut;
    try {
        if (UnaryOperation(iOp, v, vOut) != 0) return false;
    } catch (...) {
        return false;
    }
    const std::int32_t t = v.Tag();
    v = std::move(vOut);
    v.SetTag(t);
    return true;
}

// Pops one cell: a string it holds is released (see the file comment).
NBX_ALWAYS_INLINE void Drop(Value*& sp) noexcept {
    if (sp->IsString()) sp->Clear();
    --sp;
}

// A variable operand: globals count from the bottom of the stack, locals from the
// frame's base (fp). Offsets are never negative and the base pointer never is, so
// the cell exists when it lies at or below the top.
NBX_ALWAYS_INLINE Value* Var(std::int32_t lOffset, std::uint8_t bLocal, Value* vBase, Value* fp) noexcept {
    return (bLocal ? fp : vBase) + lOffset;
}

// How a result was computed.
enum eRes { kResInt, kResDouble, kResBool, kResValue, kResFail };

template <int B>
NBX_ALWAYS_INLINE eRes IntOp(std::int32_t x, std::int32_t y, std::int32_t& z, double& d, bool& b) noexcept {
    // Results too large for 32 bits widen to a double, as in BinaryOperation.
    if constexpr (B == kBinAdd) {
        if (__builtin_add_overflow(x, y, &z)) {
            d = static_cast<double>(static_cast<std::int64_t>(x) + y);
            return kResDouble;
        }
        return kResInt;
    } else if constexpr (B == kBinSub) {
        if (__builtin_sub_overflow(x, y, &z)) {
            d = static_cast<double>(static_cast<std::int64_t>(x) - y);
            return kResDouble;
        }
        return kResInt;
    } else if constexpr (B == kBinMul) {
        if (__builtin_mul_overflow(x, y, &z)) {
            d = static_cast<double>(static_cast<std::int64_t>(x) * y);
            return kResDouble;
        }
        return kResInt;
    } else if constexpr (B == kBinDiv) {
        if (y == 0) return kResFail;
        d = static_cast<double>(x) / static_cast<double>(y);
        return kResDouble;
    } else if constexpr (B == kBinMod) {
        if (y == 0) return kResFail;
        z = y == -1 ? 0 : x % y;
        return kResInt;
    } else if constexpr (B == kBinIntDiv) {
        if (y == 0) return kResFail;
        const std::int64_t q = static_cast<std::int64_t>(x) / y;
        if (q > std::numeric_limits<std::int32_t>::max()) {
            d = static_cast<double>(q);
            return kResDouble;
        }
        z = static_cast<std::int32_t>(q);
        return kResInt;
    } else if constexpr (B == kBinAnd) {
        z = x & y;
        return kResInt;
    } else if constexpr (B == kBinOr) {
        z = x | y;
        return kResInt;
    } else if constexpr (IsCompareBin(B)) {
        const int c = x < y ? -1 : (x > y ? 1 : 0);
        if constexpr (B == kBinLt) b = c < 0;
        if constexpr (B == kBinLe) b = c <= 0;
        if constexpr (B == kBinGt) b = c > 0;
        if constexpr (B == kBinGe) b = c >= 0;
        if constexpr (B == kBinEq) b = c == 0;
        if constexpr (B == kBinNe) b = c != 0;
        return kResBool;
    } else {
        (void)x, (void)y, (void)z, (void)d, (void)b;
        return kResValue;
    }
}

template <int B>
constexpr bool kHasDoublePath = B == kBinAdd || B == kBinSub || B == kBinMul || B == kBinDiv || IsCompareBin(B);

template <int B>
NBX_ALWAYS_INLINE void CompareResult(int c, bool& b) noexcept {
    if constexpr (B == kBinLt) b = c < 0;
    if constexpr (B == kBinLe) b = c <= 0;
    if constexpr (B == kBinGt) b = c > 0;
    if constexpr (B == kBinGe) b = c >= 0;
    if constexpr (B == kBinEq) b = c == 0;
    if constexpr (B == kBinNe) b = c != 0;
}

template <int B>
NBX_ALWAYS_INLINE eRes DoubleOp(double x, double y, double& d, bool& b) noexcept {
    if constexpr (IsCompareBin(B)) {
        CompareResult<B>(x < y ? -1 : (x > y ? 1 : 0), b);
        return kResBool;
    } else {
        if constexpr (B == kBinAdd) d = x + y;
        if constexpr (B == kBinSub) d = x - y;
        if constexpr (B == kBinMul) d = x * y;
        if constexpr (B == kBinDiv) {
            if (y == 0) return kResFail;
            d = x / y;
        }
        return std::isfinite(d) ? kResDouble : kResFail;
    }
}

// A number operand of the double path: a 32-bit integer or a double.
NBX_ALWAYS_INLINE bool NumberOf(const Value& v, double& d) noexcept {
    if (v.Kind() == eValueKind::Int32) {
        d = v.AsInt32();
        return true;
    }
    if (v.Kind() == eValueKind::Double) {
        d = v.AsDouble();
        return true;
    }
    return false;
}

// An operand of a binary operator. A variable operand must name a cell that was
// on the stack before the operator's fetches (anything else is the stepper's).
template <int K, int kDepth>
NBX_ALWAYS_INLINE const Value* Operand(const Value* pConst, std::int32_t lOffset, std::uint8_t bLocal, Value* sp,
                                       Value* vBase, Value* fp) noexcept {
    if constexpr (K == kSrcStack) {
        (void)pConst, (void)lOffset, (void)bLocal, (void)vBase, (void)fp;
        return sp - kDepth;
    } else if constexpr (K == kSrcVar) {
        (void)pConst, (void)sp;
        return Var(lOffset, bLocal, vBase, fp);
    } else {
        (void)lOffset, (void)bLocal, (void)sp, (void)vBase, (void)fp;
        return pConst;
    }
}

// The end of a binary operator whose result is a number or a boolean computed
// here: the operands leave the stack (bStrings: they may hold strings to release)
// and the result goes where KD says. False when the stepper must take over.
template <int KD, int kPops, int E>
NBX_ALWAYS_INLINE bool Commit(const tFast& in, Value*& sp, Value* pDest, std::int32_t z, double d, bool b,
                              std::int32_t lType, bool bStrings, const tFast*& pNext) noexcept {
    if constexpr (KD == kDstJumpFalse) {
        (void)pDest;
        if (lType != kTypeBoolean) return false;
        const bool bJump = E == kResBool ? !b : (E == kResInt ? z == 0 : d == 0);
        for (int i = 0; i < kPops; ++i) {
            if (bStrings) Drop(sp);
            else --sp;
        }
        pNext = bJump ? in.jump : in.next;
        return true;
    } else {
        for (int i = 0; i < kPops; ++i) {
            if (bStrings) Drop(sp);
            else --sp;
        }
        if constexpr (KD == kDstPush) {
            pDest = ++sp;  // above the top: it holds no string
        } else {
            if (pDest->IsString()) pDest->Clear();
        }
        if constexpr (E == kResInt) pDest->OverwriteInt32(z, lType);
        if constexpr (E == kResDouble) pDest->OverwriteDouble(d, lType);
        if constexpr (E == kResBool) pDest->OverwriteBool(b, lType);
        pNext = in.next;
        return true;
    }
}

struct tGeneric {
    Value* sp;           // the new top
    const tFast* next;   // nullptr: the stepper must take over
};

// The rest of the operators and operand kinds: BinaryOperation, the code the
// stepper runs. Out of line, and with the top passed by value, so that the loop's
// registers stay in registers.
template <int KD, int kPops>
NBX_NOINLINE tGeneric GenericBin(const tFast& in, std::int32_t iOp, const Value* pl, const Value* pr, Value* sp,
                                 Value* pDest, std::int32_t lTag) noexcept {
    const tGeneric kFail{sp, nullptr};
    Value vOut;
    if (!Generic(iOp, *pl, *pr, vOut)) return kFail;
    const std::int32_t lType = IsCompareOp(iOp) ? kTypeBoolean : lTag;
    bool bJump = false;
    if constexpr (KD == kDstJumpFalse) {
        if (lType != kTypeBoolean) return kFail;
        double dv = 0;
        if (vOut.Kind() == eValueKind::Bool) bJump = !vOut.AsBool();
        else if (vOut.ToDouble(dv)) bJump = dv == 0;
        else return kFail;
    }
    for (int i = 0; i < kPops; ++i) Drop(sp);
    if constexpr (KD == kDstPush) pDest = ++sp;
    if constexpr (KD != kDstJumpFalse) {
        *pDest = std::move(vOut);
        pDest->SetTag(lType);
    }
    return {sp, bJump ? in.jump : in.next};
}

// A binary operator with operands from K1/K2 and its result going to KD. False
// when the stepper must take over; then nothing has changed. pNext is the entry
// to go on with.
template <int B, int K1, int K2, int KD>
NBX_ALWAYS_INLINE bool RunBin(const tFast& in, Value*& sp, Value* vBase, Value* fp, Value* vEnd,
                              const tFast*& pNext) noexcept {
    constexpr int kPops = (K1 == kSrcStack) + (K2 == kSrcStack);  // operands taken from the stack
    constexpr int kPushes = 2 - kPops;                             // cells the fetches would push
    if constexpr (kPops > 0) {
        if (sp + 1 - kPops < vBase) return false;
    }
    // The fetches push first: the room must hold them, as the stepper would need it.
    if constexpr (kPushes > 0) {
        if (sp + kPushes > vEnd) return false;
    }
    const Value* pl = Operand<K1, (K2 == kSrcStack) ? 1 : 0>(in.ka, in.a, in.la, sp, vBase, fp);
    const Value* pr = Operand<K2, 0>(in.kb, in.b, in.lb, sp, vBase, fp);
    if constexpr (K1 == kSrcVar) {
        if (pl > sp) return false;
    }
    if constexpr (K2 == kSrcVar) {
        if (pr > sp) return false;
    }
    const std::int32_t lTag = pr->Tag();
    if (pl->Tag() != lTag) return false;
    Value* pDest = nullptr;
    if constexpr (KD == kDstStore) {
        // The index names a cell of the stack after the store's pop.
        pDest = Var(in.c, in.lc, vBase, fp);
        if (pDest > sp - kPops) return false;
    }
    constexpr std::int32_t kCompareType = IsCompareBin(B) ? kTypeBoolean : 0;
    const std::int32_t lType = kCompareType ? kCompareType : lTag;

    std::int32_t z = 0;
    double d = 0;
    bool b = false;
    // An immediate operand is a 16- or 32-bit integer; with a 32-bit integer on
    // the other side the result follows the 32-bit rules either way.
    if ((K1 == kSrcImm || pl->Kind() == eValueKind::Int32) && (K2 == kSrcImm || pr->Kind() == eValueKind::Int32)) {
        const eRes e =
            IntOp<B>(K1 == kSrcImm ? in.imm : pl->AsInt32(), K2 == kSrcImm ? in.imm : pr->AsInt32(), z, d, b);
        if (e == kResInt) return Commit<KD, kPops, kResInt>(in, sp, pDest, z, d, b, lType, false, pNext);
        if (e == kResBool) return Commit<KD, kPops, kResBool>(in, sp, pDest, z, d, b, lType, false, pNext);
        if (e == kResDouble) return Commit<KD, kPops, kResDouble>(in, sp, pDest, z, d, b, lType, false, pNext);
        if (e == kResFail) return false;
    } else if constexpr (kHasDoublePath<B>) {
        double x = 0, y = 0;
        const bool bx = K1 == kSrcImm ? (x = in.imm, true) : NumberOf(*pl, x);
        const bool by = K2 == kSrcImm ? (y = in.imm, true) : NumberOf(*pr, y);
        if (bx && by) {
            const eRes e = DoubleOp<B>(x, y, d, b);
            if (e == kResBool) return Commit<KD, kPops, kResBool>(in, sp, pDest, z, d, b, lType, false, pNext);
            if (e == kResDouble) return Commit<KD, kPops, kResDouble>(in, sp, pDest, z, d, b, lType, false, pNext);
            return false;
        }
        if constexpr (IsCompareBin(B)) {
            if (pl->IsString() && pr->IsString()) {
                const int c = pl->AsString().compare(pr->AsString());
                CompareResult<B>(c < 0 ? -1 : (c > 0 ? 1 : 0), b);
                return Commit<KD, kPops, kResBool>(in, sp, pDest, z, d, b, lType, true, pNext);
            }
        }
    } else if constexpr (B == kBinAnd || B == kBinOr) {
        if (pl->Kind() == eValueKind::Bool && pr->Kind() == eValueKind::Bool) {
            b = B == kBinAnd ? (pl->AsBool() && pr->AsBool()) : (pl->AsBool() || pr->AsBool());
            return Commit<KD, kPops, kResBool>(in, sp, pDest, z, d, b, lType, false, pNext);
        }
    }
    const tGeneric g = GenericBin<KD, kPops>(in, B == kBinAny ? in.x : kOpOfBin[B], pl, pr, sp, pDest, lTag);
    if (!g.next) return false;
    sp = g.sp;
    pNext = g.next;
    return true;
}

}  // namespace

class cVmRunner {
public:
    static void Run(cVirtualMachine& vm);

private:
    struct tClock {
        std::uint64_t lDone = 0;    // instructions of the windows before the current one
        std::uint64_t lLimit = 0;   // the step limit, 0 for none
        std::uint32_t lWindow = 0;  // instructions of the current window
        std::uint32_t lChecks = 0;
    };
    // Called when a window's instructions have all run and another is about to:
    // looks at the stop request and the step limit (raising when the run must
    // end), pumps events now and then, and returns the next window's size.
    NBX_NOINLINE static std::uint32_t Checkpoint(cVirtualMachine& vm, tClock& k);
    static std::uint32_t Window(const tClock& k);
};

void cVirtualMachine::RunFast() { cVmRunner::Run(*this); }

std::uint32_t cVmRunner::Window(const tClock& k) {
    if (k.lLimit && k.lLimit - k.lDone < kCheckInterval) return static_cast<std::uint32_t>(k.lLimit - k.lDone);
    return kCheckInterval;
}

std::uint32_t cVmRunner::Checkpoint(cVirtualMachine& vm, tClock& k) {
    k.lDone += k.lWindow;
    if (vm.mbStop.load(std::memory_order_relaxed)) vm.moRunTimeError.RaiseError(kRteStopped, vm.mlRow);
    if (k.lLimit && k.lDone >= k.lLimit) vm.moRunTimeError.RaiseError(kRteStepLimit, vm.mlRow);
    if (++k.lChecks % kPumpEvery == 0) {
        vm.moHost->PumpEvents();
        if (vm.mbStop.load(std::memory_order_relaxed)) vm.moRunTimeError.RaiseError(kRteStopped, vm.mlRow);
    }
    k.lWindow = Window(k);
    return k.lWindow;
}

void cVmRunner::Run(cVirtualMachine& vm) {
    cFastCode oFast(*vm.moByteCode);
    const tFast* const code = oFast.Code();
    const std::uint32_t lMaxPC = static_cast<std::uint32_t>(oFast.MaxPC());

    cStack& sv = vm.moStackVar;
    cStack& sa = vm.moStackAddr;

    // The registers, as plain locals so that they live in machine registers. The
    // base pointer is kept as fp, the address of the frame's first cell; the row
    // goes straight into the machine, as it is only read after the loop stops.
    const tFast* ip = nullptr;
    Value* sp = nullptr;  // top cell; vBase - 1 when empty
    Value* vBase = nullptr;
    Value* fp = nullptr;
    Value* vEnd = nullptr;  // last cell a push may use without growing the room or passing the limit
    Value* ap = nullptr;
    Value* aBase = nullptr;
    Value* aEnd = nullptr;

    tClock oClock;
    oClock.lLimit = vm.mlStepLimit;
    oClock.lWindow = Window(oClock);
    std::uint32_t fuel = oClock.lWindow;  // instructions left in the current window

    // Load and Sync are macros, not lambdas: a closure holding the registers'
    // addresses would keep them out of machine registers.
#define NBX_LOAD()                                              \
    do {                                                        \
        ip = code + vm.mlPC;                                    \
        vBase = sv.mtItems.data();                              \
        fp = vBase + vm.mlBP;                                   \
        sp = vBase + sv.mlTop;                                  \
        vEnd = vBase + std::min(sv.mlSize, sv.mlLimit - 1);     \
        aBase = sa.mtItems.data();                              \
        ap = aBase + sa.mlTop;                                  \
        aEnd = aBase + std::min(sa.mlSize, sa.mlLimit - 1);     \
    } while (0)
#define NBX_SYNC()                                              \
    do {                                                        \
        vm.mlPC = static_cast<std::int32_t>(ip - code);         \
        vm.mlBP = static_cast<std::int32_t>(fp - vBase);        \
        sv.mlTop = static_cast<std::int32_t>(sp - vBase);       \
        sa.mlTop = static_cast<std::int32_t>(ap - aBase);       \
    } while (0)

    // Dispatch: a table of label addresses where the compiler offers it (each
    // handler then jumps to the next on its own, which predicts far better than
    // one shared switch), a switch otherwise or when NBX_VM_SWITCH is defined.
    // An entry runs only when the current window still holds all of its
    // instructions; otherwise a check is due first, or the stepper runs its
    // first instruction alone so that the check falls where stepping puts it.
#if defined(__GNUC__) && !defined(NBX_VM_SWITCH)
#define NBX_THREADED 1
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#define OP(name) L_##name:
#define DISPATCH()                          \
    do {                                    \
        if (ip->cnt > fuel) goto refuel;    \
        fuel -= ip->cnt;                    \
        goto* ip->handler;                  \
    } while (0)
#define BIN_LABEL(b, k1, k2, d) L_B_##b##_##k1##_##k2##_##d:
#define BIN_ADDRESS(b, k1, k2, d) &&L_B_##b##_##k1##_##k2##_##d,
#define FAST_ADDRESS(name) &&L_##name,
#else
#define NBX_THREADED 0
#define OP(name) case name:
#define DISPATCH() continue
#define BIN_LABEL(b, k1, k2, d) case FastBinId(b, FastPairIndex(k1, k2), d):
#endif
    // A finished entry: its row marks take effect, and the run goes on at nip.
    // (A block, not do-while: in the switch form DISPATCH() is a continue.)
#define FINISH(nip)                                 \
    {                                               \
        if (ip->hasRow) vm.mlRow = ip->row;         \
        ip = (nip);                                 \
        DISPATCH();                                 \
    }
#define BAIL() goto bail

#define FAST_OPS(X)                                                                                     \
    X(kFastSlow) X(kFastNop) X(kFastPushV) X(kFastPushK) X(kFastPushVV) X(kFastPushVK) X(kFastPushKV)   \
    X(kFastPushKK) X(kFastStore) X(kFastMoveV) X(kFastMoveK) X(kFastChop) X(kFastChopReturn)            \
    X(kFastChopFrameData) X(kFastJump) X(kFastPopJumpFalse) X(kFastFrame) X(kFastFrameData) X(kFastData) \
    X(kFastCall) X(kFastReturn) X(kFastBuiltin) X(kFastUnary) X(kFastEnd)
#define BIN_PAIRS(X, b, d)                                                                                \
    X(b, kSrcStack, kSrcStack, d) X(b, kSrcStack, kSrcVar, d) X(b, kSrcStack, kSrcConst, d)               \
    X(b, kSrcStack, kSrcImm, d) X(b, kSrcVar, kSrcVar, d) X(b, kSrcVar, kSrcConst, d)                     \
    X(b, kSrcVar, kSrcImm, d) X(b, kSrcConst, kSrcVar, d) X(b, kSrcImm, kSrcVar, d)
#define BIN_DESTS(X, b) BIN_PAIRS(X, b, kDstPush) BIN_PAIRS(X, b, kDstStore) BIN_PAIRS(X, b, kDstJumpFalse)
#define BIN_ALL(X)                                                                                        \
    BIN_DESTS(X, kBinAdd) BIN_DESTS(X, kBinSub) BIN_DESTS(X, kBinMul) BIN_DESTS(X, kBinDiv)               \
    BIN_DESTS(X, kBinMod) BIN_DESTS(X, kBinIntDiv) BIN_DESTS(X, kBinLt) BIN_DESTS(X, kBinLe)              \
    BIN_DESTS(X, kBinGt) BIN_DESTS(X, kBinGe) BIN_DESTS(X, kBinEq) BIN_DESTS(X, kBinNe)                   \
    BIN_DESTS(X, kBinAnd) BIN_DESTS(X, kBinOr) BIN_DESTS(X, kBinAny)
#define BIN_HANDLER(b, k1, k2, d)                                                   \
    BIN_LABEL(b, k1, k2, d) {                                                       \
        const tFast* pNext = nullptr;                                               \
        if (!RunBin<b, k1, k2, d>(*ip, sp, vBase, fp, vEnd, pNext)) BAIL();         \
        FINISH(pNext);                                                              \
    }

#if NBX_THREADED
    static const void* const kLabels[kFastOpCount] = {FAST_OPS(FAST_ADDRESS) BIN_ALL(BIN_ADDRESS)};
    oFast.SetHandlers(kLabels);
#endif

    // Nothing in the loop throws except after NBX_SYNC(): the stepper and the checks.
    NBX_LOAD();
    for (;;) {
#if NBX_THREADED
        DISPATCH();
        {
#else
        if (ip->cnt > fuel) goto refuel;
        fuel -= ip->cnt;
        switch (ip->op) {
#endif
            OP(kFastNop)
            FINISH(ip->next);
            OP(kFastPushV) {
                const Value* p = Var(ip->a, ip->la, vBase, fp);
                if (p > sp || sp >= vEnd) BAIL();
                (++sp)->OverwriteFrom(*p);
                FINISH(ip->next);
            }
            OP(kFastPushK) {
                if (sp >= vEnd) BAIL();
                (++sp)->OverwriteFrom(*ip->ka);
                FINISH(ip->next);
            }
            OP(kFastPushVV) {
                const Value* p1 = Var(ip->a, ip->la, vBase, fp);
                const Value* p2 = Var(ip->b, ip->lb, vBase, fp);
                if (p1 > sp || p2 > sp || vEnd - sp < 2) BAIL();
                sp[1].OverwriteFrom(*p1);
                sp[2].OverwriteFrom(*p2);
                sp += 2;
                FINISH(ip->next);
            }
            OP(kFastPushVK) {
                const Value* p1 = Var(ip->a, ip->la, vBase, fp);
                if (p1 > sp || vEnd - sp < 2) BAIL();
                sp[1].OverwriteFrom(*p1);
                sp[2].OverwriteFrom(*ip->kb);
                sp += 2;
                FINISH(ip->next);
            }
            OP(kFastPushKV) {
                const Value* p2 = Var(ip->b, ip->lb, vBase, fp);
                if (p2 > sp || vEnd - sp < 2) BAIL();
                sp[1].OverwriteFrom(*ip->ka);
                sp[2].OverwriteFrom(*p2);
                sp += 2;
                FINISH(ip->next);
            }
            OP(kFastPushKK) {
                if (vEnd - sp < 2) BAIL();
                sp[1].OverwriteFrom(*ip->ka);
                sp[2].OverwriteFrom(*ip->kb);
                sp += 2;
                FINISH(ip->next);
            }
            OP(kFastStore) {
                // The cell must be on the stack after the pop.
                Value* p = Var(ip->c, ip->lc, vBase, fp);
                if (p >= sp) BAIL();
                *p = std::move(*sp);
                --sp;
                FINISH(ip->next);
            }
            OP(kFastMoveV) {
                const Value* p1 = Var(ip->a, ip->la, vBase, fp);
                Value* p2 = Var(ip->c, ip->lc, vBase, fp);
                if (p1 > sp || p2 > sp || sp >= vEnd) BAIL();
                *p2 = *p1;
                FINISH(ip->next);
            }
            OP(kFastMoveK) {
                Value* p2 = Var(ip->c, ip->lc, vBase, fp);
                if (p2 > sp || sp >= vEnd) BAIL();
                *p2 = *ip->ka;
                FINISH(ip->next);
            }
            OP(kFastChop) {
                if (sp < vBase) BAIL();
                Drop(sp);
                FINISH(ip->next);
            }
            OP(kFastJump)
            FINISH(ip->jump);
            OP(kFastPopJumpFalse) {
                if (sp < vBase || sp->Tag() != kTypeBoolean) BAIL();
                bool bJump;
                if (sp->Kind() == eValueKind::Bool) {
                    bJump = !sp->AsBool();
                } else {
                    double d = 0;
                    if (!sp->ToDouble(d)) BAIL();
                    bJump = d == 0;
                }
                Drop(sp);
                FINISH(bJump ? ip->jump : ip->next);
            }
            OP(kFastFrame) {
                if (aEnd - ap < 2) BAIL();
                ap[1].OverwriteInt32(static_cast<std::int32_t>(fp - vBase), kTypeInteger);
                ap[2].OverwriteInt32(static_cast<std::int32_t>(sp - vBase + 1), kTypeInteger);
                ap += 2;
                FINISH(ip->next);
            }
            OP(kFastFrameData) {
                const std::int32_t n = ip->c;
                if (aEnd - ap < 2 || (n > 0 && vEnd - sp < n)) BAIL();
                ap[1].OverwriteInt32(static_cast<std::int32_t>(fp - vBase), kTypeInteger);
                ap[2].OverwriteInt32(static_cast<std::int32_t>(sp - vBase + 1), kTypeInteger);
                ap += 2;
                for (std::int32_t i = 0; i < n; ++i) (++sp)->OverwriteZero();
                FINISH(ip->next);
            }
            OP(kFastChopFrameData) {
                const std::int32_t n = ip->c;
                if (sp < vBase || aEnd - ap < 2 || (n > 0 && vEnd - sp + 1 < n)) BAIL();
                Drop(sp);
                ap[1].OverwriteInt32(static_cast<std::int32_t>(fp - vBase), kTypeInteger);
                ap[2].OverwriteInt32(static_cast<std::int32_t>(sp - vBase + 1), kTypeInteger);
                ap += 2;
                for (std::int32_t i = 0; i < n; ++i) (++sp)->OverwriteZero();
                FINISH(ip->next);
            }
            OP(kFastData) {
                const std::int32_t n = ip->c;
                if (n > 0 && vEnd - sp < n) BAIL();
                for (std::int32_t i = 0; i < n; ++i) (++sp)->OverwriteZero();
                FINISH(ip->next);
            }
            OP(kFastCall) {
                // The frame's base from the address stack's top, which stays; the
                // return address above it; the routine's own cells when its INDATA
                // is part of the entry (c >= 0).
                const std::int32_t n = ip->c;
                if (ap < aBase || ap >= aEnd || (n > 0 && vEnd - sp < n)) BAIL();
                fp = vBase + ap->AsInt32();
                (++ap)->OverwriteInt32(ip->b, kTypeInteger);
                for (std::int32_t i = 0; i < n; ++i) (++sp)->OverwriteZero();
                FINISH(ip->next);
            }
            OP(kFastReturn)
            OP(kFastChopReturn) {
                const bool bChop = ip->op == kFastChopReturn;
                if (ap - aBase < 2 || (bChop && sp < vBase)) BAIL();
                const std::int32_t lRet = ap[0].AsInt32();
                const std::int32_t lBase = ap[-1].AsInt32();
                if (static_cast<std::uint32_t>(lRet) > lMaxPC || lBase < 0) BAIL();
                if (bChop) Drop(sp);
                // Everything above the result slot goes.
                while (sp - vBase > lBase) Drop(sp);
                fp = vBase + ap[-2].AsInt32();
                ap -= 3;
                FINISH(code + lRet);
            }
            OP(kFastBuiltin) {
                // clng, cstr and rnd: the frame's base from the address stack, the
                // result into its slot, then the frame unwound.
                if (ap - aBase < 1) BAIL();
                const std::int32_t lBase = ap->AsInt32();
                if (lBase < 0 || lBase > sp - vBase) BAIL();
                if (ip->x != kFnRnd && sp < vBase) BAIL();
                if (!BuiltinInto(ip->x, sp, vBase[lBase], *vm.moRandom)) BAIL();
                const std::int32_t lCaller = ap[-1].AsInt32();
                while (sp - vBase > lBase) Drop(sp);
                fp = vBase + lCaller;
                ap -= 2;
                FINISH(ip->next);
            }
            OP(kFastUnary) {
                if (sp < vBase || !UnaryInPlace(ip->x, *sp)) BAIL();
                FINISH(ip->next);
            }
            OP(kFastEnd) {
                if (ip->hasRow) vm.mlRow = ip->row;
                ip = ip->next;
                NBX_SYNC();
                return;
            }
            BIN_ALL(BIN_HANDLER)
            OP(kFastSlow)
            BAIL();
#if !NBX_THREADED
            default:
                BAIL();
#endif
        }
    refuel:
        if (fuel == 0) {
            NBX_SYNC();
            fuel = Checkpoint(vm, oClock);
            NBX_LOAD();
            DISPATCH();
        }
        // The entry would run past the check: its first instruction alone.
        goto step;
    bail:
        fuel += ip->cnt;
    step:
        // One instruction of the reference stepper.
        --fuel;
        NBX_SYNC();
        if (!vm.ExecuteNextIstro()) return;
        // A jump out of the code: the stepper's next read reports it, once the
        // check that may be due has passed.
        while (static_cast<std::uint32_t>(vm.mlPC) > lMaxPC) {
            if (fuel == 0) fuel = Checkpoint(vm, oClock);
            --fuel;
            if (!vm.ExecuteNextIstro()) return;
        }
        NBX_LOAD();
        DISPATCH();
    }
#undef NBX_LOAD
#undef NBX_SYNC
#undef FAST_OPS
#undef BIN_PAIRS
#undef BIN_DESTS
#undef BIN_ALL
#undef BIN_HANDLER
#undef BIN_LABEL
#undef OP
#undef DISPATCH
#undef FINISH
#undef BAIL
#if NBX_THREADED
#undef BIN_ADDRESS
#undef FAST_ADDRESS
#pragma GCC diagnostic pop
#endif
#undef NBX_THREADED
}

}  // namespace nbx
