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
// Registers live in locals; they are written back (SAVE_REGISTERS) before anything
// that can look at the machine or throw, and reloaded (LOAD_REGISTERS) afterwards. Nothing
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

#include "vm/CallFrame.h"
#include "vm/Operators.h"
#include "vm/VmDispatch.h"
#include "vm/cFastCode.h"
#include "vm/cVirtualMachine.h"

namespace nbx {

namespace {

// Instructions between two looks at the stop request and the step limit.
constexpr std::uint32_t kCheckInterval = 4096;
// Looks between two calls of the host's event pump.
constexpr std::uint32_t kPumpEvery = 64;

constexpr bool IsCompareBin(int iBin) { return iBin >= kBinLt && iBin <= kBinNe; }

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
NBX_ALWAYS_INLINE void Drop(Value*& top) noexcept {
    if (top->IsString()) top->Clear();
    --top;
}

// A variable's cell: the entries hold variable offsets in bytes (see
// cFastCode::Translate), which saves the scaling.
NBX_ALWAYS_INLINE Value* At(Value* base, std::int32_t lBytes) noexcept {
    return reinterpret_cast<Value*>(reinterpret_cast<char*>(base) + lBytes);
}

// A variable operand: globals count from the bottom of the stack, locals from the
// frame's base (frame). Offsets are never negative and the base pointer never is, so
// the cell exists when it lies at or below the top.
NBX_ALWAYS_INLINE Value* Var(std::int32_t lOffset, std::uint8_t bLocal, Value* varBase, Value* frame) noexcept {
    return At(bLocal ? frame : varBase, lOffset);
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
NBX_ALWAYS_INLINE const Value* Operand(const Value* pConst, std::int32_t lOffset, std::uint8_t bLocal, Value* top,
                                       Value* varBase, Value* frame) noexcept {
    if constexpr (K == kSrcStack) {
        (void)pConst, (void)lOffset, (void)bLocal, (void)varBase, (void)frame;
        return top - kDepth;
    } else if constexpr (K == kSrcVar) {
        (void)pConst, (void)top;
        return Var(lOffset, bLocal, varBase, frame);
    } else {
        (void)lOffset, (void)bLocal, (void)top, (void)varBase, (void)frame;
        return pConst;
    }
}

// The end of a binary operator whose result is a number or a boolean computed
// here: the operands leave the stack (bStrings: they may hold strings to release)
// and the result goes where KD says. False when the stepper must take over.
template <int KD, int kPops, int E>
NBX_ALWAYS_INLINE bool Commit(const tFast& in, Value*& top, Value* pDest, std::int32_t z, double d, bool b,
                              std::int32_t lType, bool bStrings, const tFast*& pNext) noexcept {
    if constexpr (KD == kDstJumpFalse) {
        (void)pDest;
        if (lType != kTypeBoolean) return false;
        const bool bJump = E == kResBool ? !b : (E == kResInt ? z == 0 : d == 0);
        for (int i = 0; i < kPops; ++i) {
            if (bStrings) Drop(top);
            else --top;
        }
        pNext = bJump ? in.jump : in.next;
        return true;
    } else {
        for (int i = 0; i < kPops; ++i) {
            if (bStrings) Drop(top);
            else --top;
        }
        if constexpr (KD == kDstPush) {
            pDest = ++top;  // above the top: it holds no string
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
    Value* top;           // the new top
    const tFast* next;   // nullptr: the stepper must take over
};

// The rest of the operators and operand kinds: BinaryOperation, the code the
// stepper runs. Out of line, and with the top passed by value, so that the loop's
// registers stay in registers.
template <int KD, int kPops>
NBX_NOINLINE tGeneric GenericBin(const tFast& in, std::int32_t iOp, const Value* pl, const Value* pr, Value* top,
                                 Value* pDest, std::int32_t lTag) noexcept {
    const tGeneric kFail{top, nullptr};
    Value vOut;
    if (!Generic(iOp, *pl, *pr, vOut)) return kFail;
    const std::int32_t lType = BinOpGivesBoolean(iOp) ? kTypeBoolean : lTag;
    bool bJump = false;
    if constexpr (KD == kDstJumpFalse) {
        if (lType != kTypeBoolean) return kFail;
        double dv = 0;
        if (vOut.Kind() == eValueKind::Bool) bJump = !vOut.AsBool();
        else if (vOut.ToDouble(dv)) bJump = dv == 0;
        else return kFail;
    }
    for (int i = 0; i < kPops; ++i) Drop(top);
    if constexpr (KD == kDstPush) pDest = ++top;
    if constexpr (KD != kDstJumpFalse) {
        *pDest = std::move(vOut);
        pDest->SetTag(lType);
    }
    return {top, bJump ? in.jump : in.next};
}

// A binary operator with operands from K1/K2 and its result going to KD. False
// when the stepper must take over; then nothing has changed. pNext is the entry
// to go on with.
template <int B, int K1, int K2, int KD>
NBX_ALWAYS_INLINE bool RunBin(const tFast& in, Value*& top, Value* varBase, Value* frame, Value* varEnd,
                              const tFast*& pNext) noexcept {
    constexpr int kPops = (K1 == kSrcStack) + (K2 == kSrcStack);  // operands taken from the stack
    constexpr int kPushes = 2 - kPops;                             // cells the fetches would push
    if constexpr (kPops > 0) {
        if (top + 1 - kPops < varBase) return false;
    }
    // The fetches push first: the room must hold them, as the stepper would need it.
    if constexpr (kPushes > 0) {
        if (top + kPushes > varEnd) return false;
    }
    const Value* pl = Operand<K1, (K2 == kSrcStack) ? 1 : 0>(in.leftConst, in.left, in.leftLocal, top, varBase, frame);
    const Value* pr = Operand<K2, 0>(in.rightConst, in.right, in.rightLocal, top, varBase, frame);
    if constexpr (K1 == kSrcVar) {
        if (pl > top) return false;
    }
    if constexpr (K2 == kSrcVar) {
        if (pr > top) return false;
    }
    const std::int32_t lTag = pr->Tag();
    if (pl->Tag() != lTag) return false;
    Value* pDest = nullptr;
    if constexpr (KD == kDstStore) {
        // The index names a cell of the stack after the store's pop.
        pDest = Var(in.dest, in.destLocal, varBase, frame);
        if (pDest > top - kPops) return false;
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
            IntOp<B>(K1 == kSrcImm ? in.immediate : pl->AsInt32(), K2 == kSrcImm ? in.immediate : pr->AsInt32(), z, d, b);
        if (e == kResInt) return Commit<KD, kPops, kResInt>(in, top, pDest, z, d, b, lType, false, pNext);
        if (e == kResBool) return Commit<KD, kPops, kResBool>(in, top, pDest, z, d, b, lType, false, pNext);
        if (e == kResDouble) return Commit<KD, kPops, kResDouble>(in, top, pDest, z, d, b, lType, false, pNext);
        if (e == kResFail) return false;
    } else if constexpr (kHasDoublePath<B>) {
        double x = 0, y = 0;
        const bool bx = K1 == kSrcImm ? (x = in.immediate, true) : NumberOf(*pl, x);
        const bool by = K2 == kSrcImm ? (y = in.immediate, true) : NumberOf(*pr, y);
        if (bx && by) {
            const eRes e = DoubleOp<B>(x, y, d, b);
            if (e == kResBool) return Commit<KD, kPops, kResBool>(in, top, pDest, z, d, b, lType, false, pNext);
            if (e == kResDouble) return Commit<KD, kPops, kResDouble>(in, top, pDest, z, d, b, lType, false, pNext);
            return false;
        }
        if constexpr (IsCompareBin(B)) {
            if (pl->IsString() && pr->IsString()) {
                const int c = pl->AsString().compare(pr->AsString());
                CompareResult<B>(c < 0 ? -1 : (c > 0 ? 1 : 0), b);
                return Commit<KD, kPops, kResBool>(in, top, pDest, z, d, b, lType, true, pNext);
            }
        }
    } else if constexpr (B == kBinAnd || B == kBinOr) {
        if (pl->Kind() == eValueKind::Bool && pr->Kind() == eValueKind::Bool) {
            b = B == kBinAnd ? (pl->AsBool() && pr->AsBool()) : (pl->AsBool() || pr->AsBool());
            return Commit<KD, kPops, kResBool>(in, top, pDest, z, d, b, lType, false, pNext);
        }
    }
    const tGeneric g = GenericBin<KD, kPops>(in, B == kBinAny ? in.code : kFastBinOps[B].iOp, pl, pr, top, pDest, lTag);
    if (!g.next) return false;
    top = g.top;
    pNext = g.next;
    return true;
}

// An integer handler (NBX_INT_HANDLERS): RunBin's path for two 32-bit integers
// whose result stays an integer, with the variables' space L fixed. False when
// anything else holds; the entry's general handler then runs.
template <int B, int K1, int K2, int KD, int L>
NBX_ALWAYS_INLINE bool RunInt(const tFast& in, Value*& top, Value* varBase, Value* frame, Value* varEnd,
                              const tFast*& pNext) noexcept {
    constexpr int kPops = (K1 == kSrcStack) + (K2 == kSrcStack);
    constexpr int kPushes = 2 - kPops;
    if constexpr (kPops > 0) {
        if (top + 1 - kPops < varBase) return false;
    }
    if constexpr (kPushes > 0) {
        if (top + kPushes > varEnd) return false;
    }
    Value* const base = L ? frame : varBase;
    const Value* pl = K1 == kSrcStack ? top - (K2 == kSrcStack) : At(base, in.left);
    const Value* pr = K2 == kSrcStack ? top : At(base, in.right);
    if constexpr (K1 == kSrcVar) {
        if (pl > top) return false;
    }
    if constexpr (K2 == kSrcVar) {
        if (pr > top) return false;
    }
    if constexpr (B == kBinAnd || B == kBinOr) {
        // Two booleans (see NBX_INT_HANDLERS).
        const std::int32_t lBoolTag = pr->Tag();
        if (pl->Kind() != eValueKind::Bool || pr->Kind() != eValueKind::Bool || pl->Tag() != lBoolTag) return false;
        const bool bAnd = B == kBinAnd ? (pl->AsBool() && pr->AsBool()) : (pl->AsBool() || pr->AsBool());
        return Commit<KD, kPops, kResBool>(in, top, nullptr, 0, 0, bAnd, lBoolTag, false, pNext);
    }
    std::int32_t lTag;
    if constexpr (K2 == kSrcImm) {
        lTag = in.tag;
        if (pl->Kind() != eValueKind::Int32 || pl->Tag() != lTag) return false;
    } else {
        lTag = pr->Tag();
        if (pl->Kind() != eValueKind::Int32 || pr->Kind() != eValueKind::Int32 || pl->Tag() != lTag) return false;
    }
    Value* pDest = nullptr;
    if constexpr (KD == kDstStore) {
        pDest = At(base, in.dest);
        if (pDest > top - kPops) return false;
    }
    std::int32_t z = 0;
    double d = 0;
    bool b = false;
    if (IntOp<B>(pl->AsInt32(), K2 == kSrcImm ? in.immediate : pr->AsInt32(), z, d, b) != kResInt) return false;
    return Commit<KD, kPops, kResInt>(in, top, pDest, z, d, b, lTag, false, pNext);
}

// A nested handler (NBX_NEST_HANDLERS): "v = w BO (x BI k)" on 32-bit integers
// whose results stay integers, the variables in space L. Stepping would push three
// cells, and read every variable with nothing of the statement's pushed yet only
// if it lies at or below the top. False when anything else holds.
template <int BO, int BI, int L>
NBX_ALWAYS_INLINE bool RunNest(const tFast& in, Value*& top, Value* varBase, Value* frame, Value* varEnd,
                               const tFast*& pNext) noexcept {
    if (top + 3 > varEnd) return false;
    Value* const base = L ? frame : varBase;
    const Value* pw = At(base, in.left);
    const Value* px = At(base, in.right);
    Value* pDest = At(base, in.dest);
    if (pw > top || px > top || pDest > top) return false;
    const std::int32_t lTag = in.tag;
    if (pw->Kind() != eValueKind::Int32 || px->Kind() != eValueKind::Int32 || pw->Tag() != lTag ||
        px->Tag() != lTag)
        return false;
    std::int32_t zi = 0, z = 0;
    double d = 0;
    bool b = false;
    if (IntOp<BI>(px->AsInt32(), in.immediate, zi, d, b) != kResInt) return false;
    if (IntOp<BO>(pw->AsInt32(), zi, z, d, b) != kResInt) return false;
    return Commit<kDstStore, 0, kResInt>(in, top, pDest, z, d, b, lTag, false, pNext);
}

// Opens a frame (IFRAME): the caller's base pointer, then the new frame's base,
// the index the next push takes. The caller has checked the room.
NBX_ALWAYS_INLINE void OpenFrame(Value*& addrTop, const Value* frame, const Value* top, const Value* varBase) noexcept {
    addrTop[1 + kFrameCallerBP].OverwriteInt32(static_cast<std::int32_t>(frame - varBase), kTypeInteger);
    addrTop[1 + kFrameBase].OverwriteInt32(static_cast<std::int32_t>(top - varBase + 1), kTypeInteger);
    addrTop += kOpenFrameCells;
}

// Reserves n cells holding 0 (INDATA); the caller has checked the room.
NBX_ALWAYS_INLINE void Reserve(Value*& top, std::int32_t n) noexcept {
    for (std::int32_t i = 0; i < n; ++i) (++top)->OverwriteZero();
}

// Unwinds the variable stack of a frame: everything above its result slot goes.
NBX_ALWAYS_INLINE void DropAbove(Value*& top, const Value* varBase, std::int32_t lBase) noexcept {
    while (top - varBase > lBase) Drop(top);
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

    struct tStepped {
        std::uint32_t lFuel;  // instructions left in the window
        bool bGoesOn;         // false: the stepper ran IEND
    };
    // The hand-back: the reference stepper runs the instruction at the machine's
    // pc alone, with the registers written back, and goes on while a jump has left
    // the code (the stepper's next read reports that, once a check that may be
    // due has passed). lFuel is at least 1.
    NBX_NOINLINE static tStepped StepAlone(cVirtualMachine& vm, tClock& k, std::uint32_t lFuel, std::uint32_t lMaxPC);
};

void cVirtualMachine::RunFast() { cVmRunner::Run(*this); }

std::uint32_t cVmRunner::Window(const tClock& k) {
    if (k.lLimit && k.lLimit - k.lDone < kCheckInterval) return static_cast<std::uint32_t>(k.lLimit - k.lDone);
    return kCheckInterval;
}

std::uint32_t cVmRunner::Checkpoint(cVirtualMachine& vm, tClock& k) {
    k.lDone += k.lWindow;
    vm.mlStepsDone = k.lDone;
    if (vm.mbStop.load(std::memory_order_relaxed)) vm.moRunTimeError.RaiseError(kRteStopped, vm.mlRow);
    if (k.lLimit && k.lDone >= k.lLimit) vm.moRunTimeError.RaiseError(kRteStepLimit, vm.mlRow);
    if (++k.lChecks % kPumpEvery == 0) {
        vm.moHost->PumpEvents();
        if (vm.mbStop.load(std::memory_order_relaxed)) vm.moRunTimeError.RaiseError(kRteStopped, vm.mlRow);
    }
    k.lWindow = Window(k);
    return k.lWindow;
}

cVmRunner::tStepped cVmRunner::StepAlone(cVirtualMachine& vm, tClock& k, std::uint32_t lFuel, std::uint32_t lMaxPC) {
    // An instruction that throws (a failure, or a host that leaves a box for later)
    // has not run: the count stands exact before it, so that a caller that runs on
    // after the host's box, or makes the run again, knows where the machine stands.
    auto step = [&] {
        --lFuel;
        try {
            return vm.ExecuteNextIstro();
        } catch (...) {
            vm.mlStepsDone = k.lDone + (k.lWindow - lFuel - 1);
            throw;
        }
    };
    if (!step()) return {lFuel, false};
    while (static_cast<std::uint32_t>(vm.mlPC) > lMaxPC) {
        if (lFuel == 0) lFuel = Checkpoint(vm, k);
        if (!step()) return {lFuel, false};
    }
    return {lFuel, true};
}

// The machine's registers as the loop keeps them, in locals so that they live in
// machine registers: pc (the entry to run), top (the variable stack's top cell,
// varBase - 1 when empty), frame (the cell the base pointer names), varEnd (the
// last cell a push may use without growing the room or passing the limit), and
// addrTop/addrBase/addrEnd for the address stack. The row goes straight into the
// machine, as it is only read after the loop stops. They are written back before
// anything that can look at the machine or throw, and read again afterwards.
// Macros, not functions: a call that saw the registers' addresses would keep
// them out of machine registers.
#define LOAD_REGISTERS()                                                        \
    do {                                                                        \
        pc = oFast.EntryAt(vm.mlPC);                                            \
        varBase = stackVar.mtItems.data();                                      \
        frame = varBase + vm.mlBP;                                              \
        top = varBase + stackVar.mlTop;                                         \
        varEnd = varBase + std::min(stackVar.mlSize, stackVar.mlLimit - 1);     \
        addrBase = stackAddr.mtItems.data();                                    \
        addrTop = addrBase + stackAddr.mlTop;                                   \
        addrEnd = addrBase + std::min(stackAddr.mlSize, stackAddr.mlLimit - 1); \
    } while (0)
#define SAVE_REGISTERS()                                                 \
    do {                                                                 \
        vm.mlPC = pc->addr;                                              \
        vm.mlBP = static_cast<std::int32_t>(frame - varBase);            \
        stackVar.mlTop = static_cast<std::int32_t>(top - varBase);       \
        stackAddr.mlTop = static_cast<std::int32_t>(addrTop - addrBase); \
    } while (0)
// The entry ran: its row marks take effect, and the run goes on at `to`. A block,
// not do-while: in the switch form vmnext() is a continue.
#define vmfinish(to)                        \
    {                                       \
        if (pc->hasRow) vm.mlRow = pc->row; \
        pc = (to);                          \
        vmnext();                           \
    }
// The entry cannot run here: nothing has changed, and the stepper takes over.
#define vmbail() goto bail
// One binary-operator handler (RunBin does the work).
#define NBX_BIN_HANDLER(b, k1, k2, d)                                                 \
    vmcase_bin(b, k1, k2, d) {                                                        \
        const tFast* pNext = nullptr;                                                 \
        if (!RunBin<b, k1, k2, d>(*pc, top, varBase, frame, varEnd, pNext)) vmbail(); \
        vmfinish(pNext);                                                              \
    }

// One integer or nested handler; when it declines, the entry is translated again
// as the general handlers run it, for good, and runs as that.
#define NBX_INT_HANDLER(b, k1, k2, d, l)                                                       \
    vmcase_int(b, k1, k2, d, l) {                                                              \
        const tFast* pNext = nullptr;                                                          \
        if (RunInt<b, k1, k2, d, l>(*pc, top, varBase, frame, varEnd, pNext)) vmfinish(pNext); \
        goto general;                                                                          \
    }
#define NBX_NEST_HANDLER(bo, bi, l)                                                          \
    vmcase_nest(bo, bi, l) {                                                                 \
        const tFast* pNext = nullptr;                                                        \
        if (RunNest<bo, bi, l>(*pc, top, varBase, frame, varEnd, pNext)) vmfinish(pNext);    \
        goto general;                                                                        \
    }

// The loop's busiest values pinned to callee-saved registers: left to itself the
// register allocator keeps the fuel, which every entry reads and writes, in a
// stack slot across this very large function.
#if NBX_THREADED && !defined(__clang__)
#define NBX_PINNED(type, name, reg) register type name asm(reg)
#else
#define NBX_PINNED(type, name, reg) type name
#endif

#if NBX_THREADED
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#endif

void cVmRunner::Run(cVirtualMachine& vm) {
#if NBX_THREADED
    static const void* const kLabels[kFastOpCount] = vmlabels();
    cFastCode oFast(*vm.moByteCode, kLabels);
#else
    cFastCode oFast(*vm.moByteCode, nullptr);
#endif
    const std::uint32_t lMaxPC = static_cast<std::uint32_t>(oFast.MaxPC());
    cStack& stackVar = vm.moStackVar;
    cStack& stackAddr = vm.moStackAddr;

    const tFast* pc = nullptr;
    Value* top = nullptr;
    Value* varBase = nullptr;
    Value* frame = nullptr;
    Value* varEnd = nullptr;
    Value* addrTop = nullptr;
    Value* addrBase = nullptr;
    Value* addrEnd = nullptr;

    // The step limit and the stop request are looked at between windows of
    // instructions; fuel is what is left of the current window (see docs/vm.md).
    // Return addresses already looked up, with their entries (which never move).
    struct tReturnSeen {
        std::int32_t lAddr = -1;
        const tFast* pEntry = nullptr;
    };
    constexpr std::uint32_t kReturnsSeen = 16;
    tReturnSeen aReturns[kReturnsSeen];

    tClock oClock;
    oClock.lLimit = vm.mlStepLimit;
    oClock.lWindow = Window(oClock);
    NBX_PINNED(std::uint32_t, fuel, "r15") = oClock.lWindow;

    // Nothing in the loop throws except after SAVE_REGISTERS(): the stepper and the checks.
    LOAD_REGISTERS();
    for (;;) {
        if (pc->steps > fuel) goto refuel;
        fuel -= pc->steps;
        vmdispatch(pc->op) {
            vmcase(kFastNop) vmfinish(pc->next);
            vmcase(kFastPushV) {
                const Value* p = Var(pc->left, pc->leftLocal, varBase, frame);
                if (p > top || top >= varEnd) vmbail();
                (++top)->OverwriteFrom(*p);
                vmfinish(pc->next);
            }
            vmcase(kFastPushK) {
                if (top >= varEnd) vmbail();
                (++top)->OverwriteFrom(*pc->leftConst);
                vmfinish(pc->next);
            }
            vmcase(kFastPushVV) {
                const Value* p1 = Var(pc->left, pc->leftLocal, varBase, frame);
                const Value* p2 = Var(pc->right, pc->rightLocal, varBase, frame);
                if (p1 > top || p2 > top || varEnd - top < 2) vmbail();
                top[1].OverwriteFrom(*p1);
                top[2].OverwriteFrom(*p2);
                top += 2;
                vmfinish(pc->next);
            }
            vmcase(kFastPushVK) {
                const Value* p1 = Var(pc->left, pc->leftLocal, varBase, frame);
                if (p1 > top || varEnd - top < 2) vmbail();
                top[1].OverwriteFrom(*p1);
                top[2].OverwriteFrom(*pc->rightConst);
                top += 2;
                vmfinish(pc->next);
            }
            vmcase(kFastPushKV) {
                const Value* p2 = Var(pc->right, pc->rightLocal, varBase, frame);
                if (p2 > top || varEnd - top < 2) vmbail();
                top[1].OverwriteFrom(*pc->leftConst);
                top[2].OverwriteFrom(*p2);
                top += 2;
                vmfinish(pc->next);
            }
            vmcase(kFastPushKK) {
                if (varEnd - top < 2) vmbail();
                top[1].OverwriteFrom(*pc->leftConst);
                top[2].OverwriteFrom(*pc->rightConst);
                top += 2;
                vmfinish(pc->next);
            }
            vmcase(kFastStore) {
                // The cell must be on the stack after the pop.
                Value* p = Var(pc->dest, pc->destLocal, varBase, frame);
                if (p >= top) vmbail();
                *p = std::move(*top);
                --top;
                vmfinish(pc->next);
            }
            vmcase(kFastMoveV) {
                const Value* p1 = Var(pc->left, pc->leftLocal, varBase, frame);
                Value* p2 = Var(pc->dest, pc->destLocal, varBase, frame);
                if (p1 > top || p2 > top || top >= varEnd) vmbail();
                *p2 = *p1;
                vmfinish(pc->next);
            }
            vmcase(kFastMoveK) {
                Value* p2 = Var(pc->dest, pc->destLocal, varBase, frame);
                if (p2 > top || top >= varEnd) vmbail();
                *p2 = *pc->leftConst;
                vmfinish(pc->next);
            }
            vmcase(kFastChop) {
                if (top < varBase) vmbail();
                Drop(top);
                vmfinish(pc->next);
            }
            vmcase(kFastJump) vmfinish(pc->jump);
            vmcase(kFastPopJumpFalse) {
                if (top < varBase || top->Tag() != kTypeBoolean) vmbail();
                bool bJump;
                if (top->Kind() == eValueKind::Bool) {
                    bJump = !top->AsBool();
                } else {
                    double d = 0;
                    if (!top->ToDouble(d)) vmbail();
                    bJump = d == 0;
                }
                Drop(top);
                vmfinish(bJump ? pc->jump : pc->next);
            }
            vmcase(kFastFrame) {
                if (addrEnd - addrTop < kOpenFrameCells) vmbail();
                OpenFrame(addrTop, frame, top, varBase);
                vmfinish(pc->next);
            }
            vmcase(kFastFrameData) {
                const std::int32_t n = pc->dest;
                if (addrEnd - addrTop < kOpenFrameCells || (n > 0 && varEnd - top < n)) vmbail();
                OpenFrame(addrTop, frame, top, varBase);
                Reserve(top, n);
                vmfinish(pc->next);
            }
            vmcase(kFastChopFrameData) {
                const std::int32_t n = pc->dest;
                if (top < varBase || addrEnd - addrTop < kOpenFrameCells || (n > 0 && varEnd - top + 1 < n)) vmbail();
                Drop(top);
                OpenFrame(addrTop, frame, top, varBase);
                Reserve(top, n);
                vmfinish(pc->next);
            }
            vmcase(kFastData) {
                const std::int32_t n = pc->dest;
                if (n > 0 && varEnd - top < n) vmbail();
                Reserve(top, n);
                vmfinish(pc->next);
            }
            vmcase(kFastCall) {
                // The frame's base from the address stack's top, which stays; the
                // return address above it; the routine's own cells when its INDATA
                // is part of the entry (dest >= 0).
                const std::int32_t n = pc->dest;
                if (addrTop < addrBase || addrTop >= addrEnd || (n > 0 && varEnd - top < n)) vmbail();
                frame = varBase + addrTop->AsInt32();
                (++addrTop)->OverwriteInt32(pc->right, kTypeInteger);
                Reserve(top, n);
                vmfinish(pc->next);
            }
            vmcase(kFastReturn)
            vmcase(kFastChopReturn) {
                const bool bChop = pc->op == kFastChopReturn;
                if (addrTop - addrBase < kCalledFrameCells - 1 || (bChop && top < varBase)) vmbail();
                const Value* pFrame = addrTop - (kCalledFrameCells - 1);
                const std::int32_t lRet = pFrame[kFrameReturn].AsInt32();
                const std::int32_t lBase = pFrame[kFrameBase].AsInt32();
                if (lBase < 0) vmbail();
                // A call the loop made has given its return address an entry; the
                // last ones found are kept, which saves the look-up's chain of loads.
                tReturnSeen& oSeen = aReturns[static_cast<std::uint32_t>(lRet) % kReturnsSeen];
                const tFast* pRet = oSeen.pEntry;
                if (oSeen.lAddr != lRet) [[unlikely]] {
                    if (static_cast<std::uint32_t>(lRet) > lMaxPC) vmbail();
                    pRet = oFast.Existing(lRet);
                    if (!pRet) vmbail();
                    oSeen = {lRet, pRet};
                }
                if (bChop) Drop(top);
                DropAbove(top, varBase, lBase);
                frame = varBase + pFrame[kFrameCallerBP].AsInt32();
                addrTop -= kCalledFrameCells;
                vmfinish(pRet);
            }
            vmcase(kFastBuiltin) {
                // clng, cstr and rnd: the result into the open frame's slot, then
                // the frame unwound.
                if (addrTop - addrBase < kOpenFrameCells - 1) vmbail();
                const Value* pFrame = addrTop - (kOpenFrameCells - 1);
                const std::int32_t lBase = pFrame[kFrameBase].AsInt32();
                if (lBase < 0 || lBase > top - varBase) vmbail();
                if (pc->code != kFnRnd && top < varBase) vmbail();
                if (!BuiltinInto(pc->code, top, varBase[lBase], *vm.moRandom)) vmbail();
                DropAbove(top, varBase, lBase);
                frame = varBase + pFrame[kFrameCallerBP].AsInt32();
                addrTop -= kOpenFrameCells;
                vmfinish(pc->next);
            }
            vmcase(kFastUnary) {
                if (top < varBase || !UnaryInPlace(pc->code, *top)) vmbail();
                vmfinish(pc->next);
            }
            vmcase(kFastEnd) {
                if (pc->hasRow) vm.mlRow = pc->row;
                pc = pc->next;
                SAVE_REGISTERS();
                return;
            }
            vmcase(kFastTranslate) {
                // First run of this address: translated in place, then run.
                SAVE_REGISTERS();
                oFast.Translate(*pc);
                vmnext();
            }
            NBX_BIN_HANDLERS(NBX_BIN_HANDLER)
            NBX_INT_HANDLERS(NBX_INT_HANDLER)
            NBX_NEST_HANDLERS(NBX_NEST_HANDLER)
            vmcase(kFastSlow) vmbail();
#if !NBX_THREADED
            default: vmbail();
#endif
        }
    general:
        // The entry did not run; its translation for other operands takes over.
        fuel += pc->steps;
        SAVE_REGISTERS();
        oFast.Translate(*pc, true);
        vmnext();
    refuel:
        if (fuel == 0) {
            SAVE_REGISTERS();
            fuel = Checkpoint(vm, oClock);
            LOAD_REGISTERS();
            continue;
        }
        // The entry would run past the check: its first instruction alone, so
        // that the check falls where stepping puts it.
        goto step;
    bail:
        // The entry did not run: its instructions are not spent.
        fuel += pc->steps;
    step: {
        SAVE_REGISTERS();
        const tStepped o = StepAlone(vm, oClock, fuel, lMaxPC);
        if (!o.bGoesOn) return;
        fuel = o.lFuel;
        LOAD_REGISTERS();
    }
    }
}

#if NBX_THREADED
#pragma GCC diagnostic pop
#endif

}  // namespace nbx
