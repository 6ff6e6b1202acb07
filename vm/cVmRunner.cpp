// The fast loop behind cVirtualMachine::Execute.
//
// The store is translated once into one compact instruction per cell address (not
// per instruction: a jump may land on any cell, operands included, and must then
// run whatever that cell decodes to, exactly as single-stepping would). Operands
// are read and checked during the translation, constants go to a pool that
// already carries their type codes.
//
// Short sequences the compiler emits all the time are fused into one dispatch: an
// operator whose operands come from variables or constants, followed perhaps by
// the store of its result or by the conditional jump on it ("i = i + 1" is one
// fused instruction instead of four, "While i < n" one instead of four). A fused
// instruction at an address does not disturb the instructions behind it: each of
// those addresses has its own translation, so a jump into the middle of a
// sequence still runs exactly the instructions from there on.
//
// Only the successful path of an instruction is handled here. Whenever anything
// is unusual (a cell that is no valid instruction, a stack that must grow or is
// empty, an index outside the stack, mismatched type codes, an operation that
// fails, a fused sequence that would cross a stop/step-limit check) the loop
// writes its registers back and lets the reference stepper run one instruction.
// The stepper then either carries it out or raises exactly the error a stepped
// run raises, with the same stacks and registers. So error behaviour needs no
// second implementation, and a fused instruction only ever commits all of its
// instructions or none.
//
// Registers live in locals; they are written back (NBX_SYNC) before anything that
// can look at the machine or throw, and reloaded (NBX_LOAD) afterwards. Nothing
// else in the loop throws: calls that may allocate are wrapped and, on failure,
// hand the instruction to the stepper.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "vm/Operators.h"
#include "vm/cVirtualMachine.h"

namespace nbx {

namespace {

enum eFastOp : std::uint8_t {
    F_SLOW,  // let the stepper run this cell
    F_NOP,
    F_CONST,
    F_FRAME,
    F_FRAMEDATA,  // IFRAME then INDATA
    F_FCALL,
    F_PCALL,
    F_NDATA,
    F_STORE_G,
    F_STORE_L,
    F_FETCH_G,
    F_FETCH_L,
    F_CHOP,
    F_RETURN,
    F_JUMP,
    F_END,
    F_UNOP,
    F_ROW,
    F_POPJF,
    F_BIN,  // first of the binary-operator forms, see BinOp()
};

// Where a binary operator's operands come from: the stack, a global, a local, a
// constant. And where its result goes: pushed, stored into a global or a local,
// or consumed by a conditional jump.
enum eSrc : int { kS = 0, kG = 1, kL = 2, kK = 3 };
enum eDst : int { kPush = 0, kStoreG = 1, kStoreL = 2, kJumpF = 3 };

// The operand pairs that occur: both on the stack; the left on the stack and the
// right fetched; both fetched.
constexpr int kPairs[][2] = {{kS, kS}, {kS, kG}, {kS, kL}, {kS, kK}, {kG, kG}, {kG, kL}, {kG, kK},
                             {kL, kG}, {kL, kL}, {kL, kK}, {kK, kG}, {kK, kL}, {kK, kK}};
constexpr int kPairCount = sizeof kPairs / sizeof kPairs[0];

constexpr int PairIndex(int k1, int k2) {
    for (int i = 0; i < kPairCount; ++i)
        if (kPairs[i][0] == k1 && kPairs[i][1] == k2) return i;
    return -1;
}

constexpr std::uint8_t BinOp(int k1, int k2, int kd) {
    return static_cast<std::uint8_t>(F_BIN + PairIndex(k1, k2) * 4 + kd);
}

constexpr int kFastOpCount = F_BIN + kPairCount * 4;
static_assert(kFastOpCount <= 256);

struct tFastIstro {
    std::uint8_t op;
    std::uint8_t x;  // operator code, built-in id
    std::uint8_t n;  // cells covered, operands and fused instructions included
    std::uint8_t flags;  // kHasRow: a row mark comes first (folded in)
    std::int32_t a;      // operand: pool index, target, offset, count, row; left source
    std::int32_t b;      // right source
    std::int32_t c;      // destination: variable offset or jump target
    std::int32_t row;    // the folded row mark's row
};

constexpr std::uint8_t kHasRow = 1;
constexpr tFastIstro kSlow{F_SLOW, 0, 1, 0, 0, 0, 0, 0};

// Instructions between two looks at the stop request and the step limit.
constexpr std::uint64_t kCheckInterval = 4096;
// Looks between two calls of the host's event pump.
constexpr std::uint32_t kPumpEvery = 64;

// One instruction at lAddr on its own.
tFastIstro DecodeOne(const cByteCode& oCode, std::int32_t lAddr, std::vector<Value>& vPool) {
    tFastIstro f = kSlow;
    const std::int32_t op = cByteCode::OpCodeOf(oCode.Data(lAddr));
    if (op < 0) return f;
    // Operands the stepper would read must lie in the room.
    const std::int32_t lLen = cByteCode::IstroSize(op);
    const std::int32_t lRead = op == IFCALL ? 2 : lLen;
    if (static_cast<std::int64_t>(lAddr) + lRead - 1 > oCode.Size()) return f;
    std::int32_t a = 0;
    if (lLen > 1 && !cByteCode::OperandOf(oCode.Data(lAddr + 1), a)) return f;
    f.a = a;
    f.n = static_cast<std::uint8_t>(lLen);
    switch (op) {
        case INOP: f.op = F_NOP; break;
        case ICONST: {
            Value v = oCode.Data(lAddr + 2);
            v.SetTag(a);
            f.a = static_cast<std::int32_t>(vPool.size());
            vPool.push_back(std::move(v));
            f.op = F_CONST;
            break;
        }
        case IFRAME: f.op = F_FRAME; break;
        case IFCALL: f.op = F_FCALL; break;
        case IPCALL:
            if (a == kFnCLng || a == kFnCStr || a == kFnRnd) {
                f.op = F_PCALL;
                f.x = static_cast<std::uint8_t>(a);
            }
            break;
        case INDATA: f.op = F_NDATA; break;
        case ISTORE: f.op = cByteCode::FlagOf(oCode.Data(lAddr + 2)) ? F_STORE_L : F_STORE_G; break;
        case IFETCH: f.op = cByteCode::FlagOf(oCode.Data(lAddr + 2)) ? F_FETCH_L : F_FETCH_G; break;
        case ICHOP: f.op = F_CHOP; break;
        case IRETURN: f.op = F_RETURN; break;
        case IJUMP: f.op = F_JUMP; break;
        case IEND: f.op = F_END; break;
        case IBINOP:
            if (a >= 0 && a < kBinOpCount) {
                f.op = BinOp(kS, kS, kPush);
                f.x = static_cast<std::uint8_t>(a);
            }
            break;
        case IUNOP:
            if (a >= 0 && a < kUnOpCount) {
                f.op = F_UNOP;
                f.x = static_cast<std::uint8_t>(a);
            }
            break;
        case IROW: f.op = F_ROW; break;
        case IPOPJF: f.op = F_POPJF; break;
        default: break;
    }
    if (f.op == F_SLOW) f.n = 1;
    return f;
}

bool IsSource(const tFastIstro& f) { return f.op == F_FETCH_G || f.op == F_FETCH_L || f.op == F_CONST; }
int SourceKind(const tFastIstro& f) { return f.op == F_FETCH_G ? kG : f.op == F_FETCH_L ? kL : kK; }
bool IsPlainBin(const tFastIstro& f) { return f.op == BinOp(kS, kS, kPush); }

// The fused form starting at lAddr, or the single instruction when nothing fuses.
tFastIstro Fuse(const std::vector<tFastIstro>& vOne, std::int32_t lAddr) {
    const tFastIstro& s1 = vOne[static_cast<std::size_t>(lAddr)];
    auto at = [&](std::int64_t l) -> const tFastIstro& {
        return l < static_cast<std::int64_t>(vOne.size()) ? vOne[static_cast<std::size_t>(l)] : kSlow;
    };
    if (s1.op == F_FRAME) {
        const tFastIstro& s2 = at(lAddr + 1);
        if (s2.op == F_NDATA) return tFastIstro{F_FRAMEDATA, 0, 3, 0, s2.a, 0, 0, 0};
        return s1;
    }
    int k1 = kS, k2 = kS;
    std::int32_t a = 0, b = 0;
    std::int64_t lAt = lAddr;
    std::uint8_t iOp = 0;
    if (IsSource(s1)) {
        const tFastIstro& s2 = at(lAddr + s1.n);
        if (IsSource(s2)) {
            const tFastIstro& s3 = at(lAddr + s1.n + s2.n);
            if (!IsPlainBin(s3)) return s1;
            k1 = SourceKind(s1);
            k2 = SourceKind(s2);
            a = s1.a;
            b = s2.a;
            iOp = s3.x;
            lAt = lAddr + s1.n + s2.n + 2;
        } else if (IsPlainBin(s2)) {
            k2 = SourceKind(s1);
            b = s1.a;
            iOp = s2.x;
            lAt = lAddr + s1.n + 2;
        } else {
            return s1;
        }
    } else if (IsPlainBin(s1)) {
        iOp = s1.x;
        lAt = lAddr + 2;
    } else {
        return s1;
    }
    int kd = kPush;
    std::int32_t c = 0;
    const tFastIstro& sd = at(lAt);
    if (sd.op == F_STORE_G || sd.op == F_STORE_L) {
        kd = sd.op == F_STORE_G ? kStoreG : kStoreL;
        c = sd.a;
        lAt += 3;
    } else if (sd.op == F_POPJF) {
        kd = kJumpF;
        c = sd.a;
        lAt += 2;
    }
    return tFastIstro{BinOp(k1, k2, kd), iOp, static_cast<std::uint8_t>(lAt - lAddr), 0, a, b, c, 0};
}

bool IsCompare(int iOp) { return iOp >= kOpGe && iOp <= kOpEq; }

// Calls that may allocate, and so throw, are wrapped: nothing in the fast loop
// throws. A failure here just hands the instruction to the stepper, which runs it
// again and lets the exception out with the machine's state written back.
bool Generic(int iOp, const Value& l, const Value& r, Value& vOut) noexcept {
    try {
        return BinaryOperation(iOp, l, r, vOut) == 0;
    } catch (...) {
        return false;
    }
}

bool GenericUnary(int iOp, const Value& v, Value& vOut) noexcept {
    try {
        return UnaryOperation(iOp, v, vOut) == 0;
    } catch (...) {
        return false;
    }
}

// The common cases of the binary operators beyond two 32-bit integers; everything
// else goes to BinaryOperation. False on failure (the stepper then reports it).
bool Compute(int iOp, const Value& l, const Value& r, Value& vOut) noexcept {
    const eValueKind kl = l.Kind(), kr = r.Kind();
    if (kl == eValueKind::Int32 && kr == eValueKind::Int32) {
        const std::int32_t x = l.AsInt32(), y = r.AsInt32();
        const std::int64_t X = x, Y = y;
        switch (iOp) {
            case kOpAdd: {
                std::int32_t z;
                if (__builtin_add_overflow(x, y, &z)) vOut = Value(static_cast<double>(X + Y));
                else vOut = Value(z);
                return true;
            }
            case kOpSub: {
                std::int32_t z;
                if (__builtin_sub_overflow(x, y, &z)) vOut = Value(static_cast<double>(X - Y));
                else vOut = Value(z);
                return true;
            }
            case kOpMul: {
                std::int32_t z;
                if (__builtin_mul_overflow(x, y, &z)) vOut = Value(static_cast<double>(X * Y));
                else vOut = Value(z);
                return true;
            }
            case kOpMod:
                if (y == 0) return false;
                vOut = Value(static_cast<std::int32_t>(X % Y));
                return true;
            case kOpIntDiv:
                if (y == 0 || (y == -1 && x == std::numeric_limits<std::int32_t>::min())) break;
                vOut = Value(x / y);
                return true;
            case kOpDiv:
                if (y == 0) return false;
                vOut = Value(static_cast<double>(x) / static_cast<double>(y));
                return true;
            case kOpAnd: vOut = Value(x & y); return true;
            case kOpOr: vOut = Value(x | y); return true;
            case kOpXor: vOut = Value(x ^ y); return true;
            case kOpGe: vOut = Value(x >= y); return true;
            case kOpLe: vOut = Value(x <= y); return true;
            case kOpGt: vOut = Value(x > y); return true;
            case kOpLt: vOut = Value(x < y); return true;
            case kOpNe: vOut = Value(x != y); return true;
            case kOpEq: vOut = Value(x == y); return true;
            default: break;
        }
    } else if ((kl == eValueKind::Double || kl == eValueKind::Int32) &&
               (kr == eValueKind::Double || kr == eValueKind::Int32)) {
        const double x = kl == eValueKind::Double ? l.AsDouble() : l.AsInt32();
        const double y = kr == eValueKind::Double ? r.AsDouble() : r.AsInt32();
        double z;
        switch (iOp) {
            case kOpAdd: z = x + y; break;
            case kOpSub: z = x - y; break;
            case kOpMul: z = x * y; break;
            case kOpDiv:
                if (y == 0) return false;
                z = x / y;
                break;
            case kOpGe: vOut = Value(x >= y); return true;
            case kOpLe: vOut = Value(x <= y); return true;
            case kOpGt: vOut = Value(x > y); return true;
            case kOpLt: vOut = Value(x < y); return true;
            case kOpNe: vOut = Value(x != y); return true;
            case kOpEq: vOut = Value(x == y); return true;
            default: return Generic(iOp, l, r, vOut);
        }
        if (!std::isfinite(z)) return false;
        vOut = Value(z);
        return true;
    } else if (kl == eValueKind::Bool && kr == eValueKind::Bool) {
        const bool x = l.AsBool(), y = r.AsBool();
        switch (iOp) {
            case kOpAnd: vOut = Value(x && y); return true;
            case kOpOr: vOut = Value(x || y); return true;
            case kOpXor: vOut = Value(x != y); return true;
            case kOpEq: vOut = Value(x == y); return true;
            case kOpNe: vOut = Value(x != y); return true;
            default: break;
        }
    }
    return Generic(iOp, l, r, vOut);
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
bool BuiltinInto(int iId, const Value* pTop, Value& vSlot, RandomSource& oRandom) noexcept {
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
bool UnaryInPlace(int iOp, Value& v) noexcept {
    Value vOut;
    if (!GenericUnary(iOp, v, vOut)) return false;
    const std::int32_t t = v.Tag();
    v = std::move(vOut);
    v.SetTag(t);
    return true;
}


// Handlers are always inlined into the loop: the registers are passed by
// reference, and they can stay in machine registers only if no call sees them.
#if defined(__GNUC__)
#define NBX_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define NBX_ALWAYS_INLINE inline
#endif

// An operand fetched from a global, a local or the constant pool; only cells that
// were on the stack before the fetches count (anything else is the stepper's).
template <int K>
NBX_ALWAYS_INLINE const Value* Source(std::int32_t idx, const Value* pool, const Value* vBase, std::int32_t bp,
                                      std::int64_t lCount) {
    if constexpr (K == kK) {
        return pool + idx;
    } else {
        const std::int64_t l = static_cast<std::int64_t>(idx) + (K == kL ? bp : 0);
        if (l < 0 || l >= lCount) return nullptr;
        return vBase + l;
    }
}

// A binary operator with operands from K1/K2 and its result going to KD. False
// when the stepper must take over; then nothing has changed.
template <int K1, int K2, int KD>
NBX_ALWAYS_INLINE bool RunBin(const tFastIstro*& ip, Value*& sp, Value* vBase, Value* vEnd, std::int32_t bp,
                              std::uint64_t& fuel, const Value* pool, const tFastIstro* code, std::uint32_t lMaxPC) {
    const tFastIstro& in = *ip;
    constexpr int kPops = (K1 == kS) + (K2 == kS);    // operands taken from the stack
    constexpr int kPushes = (K1 != kS) + (K2 != kS);  // cells the fetches would push
    constexpr int kInstr = 1 + kPushes + (KD != kPush);
    if constexpr (kInstr > 1) {
        if (fuel < kInstr) return false;
    }
    const std::int64_t lCount = sp - vBase + 1;
    if (lCount < kPops) return false;
    // The fetches push first: the room must hold them, as the stepper would need it.
    if constexpr (kPushes > 0) {
        if (vEnd - sp < kPushes) return false;
    }
    const Value* pl;
    const Value* pr;
    if constexpr (K1 == kS && K2 == kS) {
        pl = sp - 1;
        pr = sp;
    } else if constexpr (K1 == kS) {
        pl = sp;
        pr = Source<K2>(in.b, pool, vBase, bp, lCount);
        if constexpr (K2 != kK) {
            if (!pr) return false;
        }
    } else {
        pl = Source<K1>(in.a, pool, vBase, bp, lCount);
        pr = Source<K2>(in.b, pool, vBase, bp, lCount);
        if constexpr (K1 != kK) {
            if (!pl) return false;
        }
        if constexpr (K2 != kK) {
            if (!pr) return false;
        }
    }
    if (pl->Tag() != pr->Tag()) return false;
    const int iOp = in.x;
    const std::int32_t lType = IsCompare(iOp) ? kTypeBoolean : pr->Tag();

    // The result: an integer or a boolean computed inline, or a Value.
    enum { kInt, kBool, kValue } eRes = kValue;
    std::int32_t z = 0;
    bool b = false;
    Value vOut;
    if (pl->Kind() == eValueKind::Int32 && pr->Kind() == eValueKind::Int32) {
        const std::int32_t x = pl->AsInt32(), y = pr->AsInt32();
        eRes = kInt;
        switch (iOp) {
            case kOpAdd: if (__builtin_add_overflow(x, y, &z)) eRes = kValue; break;
            case kOpSub: if (__builtin_sub_overflow(x, y, &z)) eRes = kValue; break;
            case kOpMul: if (__builtin_mul_overflow(x, y, &z)) eRes = kValue; break;
            case kOpMod:
                if (y == 0 || y == -1) eRes = kValue;
                else z = x % y;
                break;
            case kOpLt: b = x < y; eRes = kBool; break;
            case kOpLe: b = x <= y; eRes = kBool; break;
            case kOpGt: b = x > y; eRes = kBool; break;
            case kOpGe: b = x >= y; eRes = kBool; break;
            case kOpEq: b = x == y; eRes = kBool; break;
            case kOpNe: b = x != y; eRes = kBool; break;
            default: eRes = kValue; break;
        }
    }
    if (eRes == kValue && !Compute(iOp, *pl, *pr, vOut)) return false;

    Value* pDest = nullptr;
    bool bJump = false;
    if constexpr (KD == kStoreG || KD == kStoreL) {
        const std::int64_t l = static_cast<std::int64_t>(in.c) + (KD == kStoreL ? bp : 0);
        if (l < 0 || l >= lCount - kPops) return false;
        pDest = vBase + l;
    } else if constexpr (KD == kJumpF) {
        if (lType != kTypeBoolean) return false;
        if (eRes == kBool) {
            bJump = !b;
        } else if (eRes == kInt) {
            bJump = z == 0;
        } else if (vOut.Kind() == eValueKind::Bool) {
            bJump = !vOut.AsBool();
        } else {
            double d = 0;
            if (!vOut.ToDouble(d)) return false;
            bJump = d == 0;
        }
        if (bJump && static_cast<std::uint32_t>(in.c) > lMaxPC) return false;
    }

    // Commit.
    for (int i = 0; i < kPops; ++i) {
        sp->Clear();
        --sp;
    }
    if constexpr (KD != kJumpF) {
        if constexpr (KD == kPush) pDest = ++sp;
        if (eRes == kInt) pDest->AssignInt32(z);
        else if (eRes == kBool) pDest->AssignBool(b);
        else *pDest = std::move(vOut);
        pDest->SetTag(lType);
    }
    if constexpr (kInstr > 1) fuel -= kInstr - 1;
    ip = bJump ? code + in.c : ip + in.n;
    return true;
}

}  // namespace

class cVmRunner {
public:
    static void Run(cVirtualMachine& vm);
};

void cVirtualMachine::RunFast() { cVmRunner::Run(*this); }

void cVmRunner::Run(cVirtualMachine& vm) {
    const cByteCode& oCode = *vm.moByteCode;
    const std::int32_t lRoom = oCode.Size();
    std::vector<Value> vPool;
    // Past the room: slow cells, so that running off the end reaches the stepper,
    // which reports the read outside the store.
    const std::size_t lCells = static_cast<std::size_t>(lRoom) + 1;
    std::vector<tFastIstro> vOne(lCells + 16, kSlow);
    for (std::int32_t i = 0; i <= lRoom; ++i) vOne[static_cast<std::size_t>(i)] = DecodeOne(oCode, i, vPool);
    std::vector<tFastIstro> vCode(vOne.size(), kSlow);
    for (std::int32_t i = 0; i <= lRoom; ++i) vCode[static_cast<std::size_t>(i)] = Fuse(vOne, i);
    // A row mark and the instruction behind it become one entry, so that a new
    // source line costs no dispatch of its own. IEND keeps its mark apart: the
    // counter must end on IEND itself.
    for (std::int32_t i = 0; i <= lRoom; ++i) {
        const tFastIstro& f = vOne[static_cast<std::size_t>(i)];
        if (f.op != F_ROW) continue;
        const tFastIstro& g = vCode[static_cast<std::size_t>(i) + 2];
        if (g.op == F_SLOW || g.op == F_ROW || g.op == F_END || g.flags || g.n > 200) continue;
        tFastIstro h = g;
        h.flags = kHasRow;
        h.row = f.a;
        h.n = static_cast<std::uint8_t>(g.n + 2);
        vCode[static_cast<std::size_t>(i)] = h;
    }
    vOne.clear();
    const tFastIstro* const code = vCode.data();
    const Value* const pool = vPool.data();
    const std::uint32_t lMaxPC = static_cast<std::uint32_t>(lRoom);

    cStack& sv = vm.moStackVar;
    cStack& sa = vm.moStackAddr;

    // The registers, as plain locals so that they live in machine registers.
    const tFastIstro* ip = nullptr;
    Value* sp = nullptr;  // top cell; vBase - 1 when empty
    Value* vBase = nullptr;
    Value* vEnd = nullptr;  // last cell a push may use without growing the room or passing the limit
    Value* ap = nullptr;
    Value* aBase = nullptr;
    Value* aEnd = nullptr;
    std::int32_t bp = 0;
    std::int32_t row = 1;
    std::uint64_t fuel = 0;  // countdown to the next stop/step-limit check

    // Load and Sync are macros, not lambdas: a closure holding the registers'
    // addresses would keep them out of machine registers.
#define NBX_LOAD()                                                      \
    do {                                                                \
        ip = code + vm.mlPC;                                          \
        bp = vm.mlBP;                                                 \
        row = vm.mlRow;                                               \
        vBase = sv.mtItems.data();                                    \
        sp = vBase + sv.mlTop;                                      \
        vEnd = vBase + std::min(sv.mlSize, sv.mlLimit - 1);         \
        aBase = sa.mtItems.data();                                    \
        ap = aBase + sa.mlTop;                                      \
        aEnd = aBase + std::min(sa.mlSize, sa.mlLimit - 1);         \
    } while (0)
#define NBX_SYNC()                                                      \
    do {                                                                \
        vm.mlPC = static_cast<std::int32_t>(ip - code);               \
        vm.mlBP = bp;                                                 \
        vm.mlRow = row;                                               \
        sv.mlTop = static_cast<std::int32_t>(sp - vBase);           \
        sa.mlTop = static_cast<std::int32_t>(ap - aBase);           \
    } while (0)

    // When the fuel runs out, instruction number lAt is about to run: the stop
    // request and the step limit are looked at before it does.
    const std::uint64_t lLimit = vm.mlStepLimit;
    std::uint32_t lChecks = 0;
    auto NextCheck = [&](std::uint64_t lFrom) {
        std::uint64_t lNext = lFrom + kCheckInterval;
        if (lLimit && lNext > lLimit + 1) lNext = lLimit + 1;
        return lNext;
    };
    std::uint64_t lAt = NextCheck(1);
    fuel = lAt;

    // Dispatch: a table of label addresses where the compiler offers it (each
    // handler then jumps to the next on its own, which predicts far better than
    // one shared switch), a switch otherwise or when NBX_VM_SWITCH is defined.
#if defined(__GNUC__) && !defined(NBX_VM_SWITCH)
#define NBX_THREADED 1
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#define OP(name) L_##name:
#define NEXT()                                    \
    do {                                          \
        if (--fuel == 0) goto tick;               \
        if (ip->flags) {                          \
            if (fuel == 1) goto slow_norow;       \
            --fuel;                               \
            row = ip->row;                        \
        }                                         \
        goto* kLabels[ip->op];                    \
    } while (0)
#define SLOW() goto slow
#define BINLABEL(k1, k2, kd) &&L_BIN_##k1##_##k2##_##kd
#define BINLABELS(k1, k2) BINLABEL(k1, k2, kPush), BINLABEL(k1, k2, kStoreG), BINLABEL(k1, k2, kStoreL), BINLABEL(k1, k2, kJumpF)
    static void* const kLabels[kFastOpCount] = {
        &&L_F_SLOW, &&L_F_NOP, &&L_F_CONST, &&L_F_FRAME, &&L_F_FRAMEDATA, &&L_F_FCALL, &&L_F_PCALL,
        &&L_F_NDATA, &&L_F_STORE_G, &&L_F_STORE_L, &&L_F_FETCH_G, &&L_F_FETCH_L, &&L_F_CHOP, &&L_F_RETURN,
        &&L_F_JUMP, &&L_F_END, &&L_F_UNOP, &&L_F_ROW, &&L_F_POPJF,
        BINLABELS(kS, kS), BINLABELS(kS, kG), BINLABELS(kS, kL), BINLABELS(kS, kK), BINLABELS(kG, kG),
        BINLABELS(kG, kL), BINLABELS(kG, kK), BINLABELS(kL, kG), BINLABELS(kL, kL), BINLABELS(kL, kK),
        BINLABELS(kK, kG), BINLABELS(kK, kL), BINLABELS(kK, kK)};
#define BINCASE(k1, k2, kd) L_BIN_##k1##_##k2##_##kd:
#else
#define NBX_THREADED 0
#define OP(name) case name:
#define NEXT() continue
#define SLOW() break
#define BINCASE(k1, k2, kd) case BinOp(k1, k2, kd):
#endif
#define BINCASES(k1, k2)                                                      \
    BINCASE(k1, k2, kPush)                                                    \
    if (RunBin<k1, k2, kPush>(ip, sp, vBase, vEnd, bp, fuel, pool, code, lMaxPC)) NEXT();        \
    SLOW();                                                                   \
    BINCASE(k1, k2, kStoreG)                                                  \
    if (RunBin<k1, k2, kStoreG>(ip, sp, vBase, vEnd, bp, fuel, pool, code, lMaxPC)) NEXT();      \
    SLOW();                                                                   \
    BINCASE(k1, k2, kStoreL)                                                  \
    if (RunBin<k1, k2, kStoreL>(ip, sp, vBase, vEnd, bp, fuel, pool, code, lMaxPC)) NEXT();      \
    SLOW();                                                                   \
    BINCASE(k1, k2, kJumpF)                                                   \
    if (RunBin<k1, k2, kJumpF>(ip, sp, vBase, vEnd, bp, fuel, pool, code, lMaxPC)) NEXT();       \
    SLOW();

    // Nothing in the loop throws except after NBX_SYNC(): the stepper and the checks.
    NBX_LOAD();
    {
        for (;;) {
            if (--fuel == 0) {
#if NBX_THREADED
            tick:
#endif
                NBX_SYNC();
                if (vm.mbStop.load(std::memory_order_relaxed)) vm.moRunTimeError.RaiseError(kRteStopped, row);
                if (lLimit && lAt - 1 >= lLimit) vm.moRunTimeError.RaiseError(kRteStepLimit, row);
                if (++lChecks % kPumpEvery == 0) {
                    vm.moHost->PumpEvents();
                    if (vm.mbStop.load(std::memory_order_relaxed)) vm.moRunTimeError.RaiseError(kRteStopped, row);
                }
                const std::uint64_t lNext = NextCheck(lAt);
                NBX_LOAD();
                fuel = lNext - lAt;
                lAt = lNext;
            }
            // A folded row mark counts as an instruction of its own: it needs fuel
            // too, or the stepper runs it alone so that a check falls between.
            if (ip->flags) {
                if (fuel == 1) goto slow_norow;
                --fuel;
                row = ip->row;
            }
#if NBX_THREADED
            goto* kLabels[ip->op];
            {
#else
            switch (ip->op) {
#endif
                OP(F_NOP)
                    ip += ip->n;
                    NEXT();
                OP(F_ROW)
                    row = ip->a;
                    ip += ip->n;
                    NEXT();
                OP(F_CONST)
                    if (sp >= vEnd) SLOW();
                    *++sp = pool[ip->a];
                    ip += ip->n;
                    NEXT();
                OP(F_FETCH_G)
                OP(F_FETCH_L) {
                    const std::int64_t l = static_cast<std::int64_t>(ip->a) + (ip->op == F_FETCH_L ? bp : 0);
                    if (l < 0 || l > sp - vBase || sp >= vEnd) SLOW();
                    ++sp;
                    *sp = vBase[l];
                    ip += ip->n;
                    NEXT();
                }
                OP(F_STORE_G)
                OP(F_STORE_L) {
                    const std::int64_t l = static_cast<std::int64_t>(ip->a) + (ip->op == F_STORE_L ? bp : 0);
                    // The index names a cell of the stack after the pop.
                    if (l < 0 || l >= sp - vBase) SLOW();
                    vBase[l] = std::move(*sp);
                    --sp;
                    ip += ip->n;
                    NEXT();
                }
                OP(F_CHOP)
                    if (sp < vBase) SLOW();
                    sp->Clear();
                    --sp;
                    ip += ip->n;
                    NEXT();
                OP(F_JUMP)
                    if (static_cast<std::uint32_t>(ip->a) > lMaxPC) SLOW();
                    ip = code + ip->a;
                    NEXT();
                OP(F_POPJF) {
                    if (sp < vBase || sp->Tag() != kTypeBoolean) SLOW();
                    bool bJump;
                    if (sp->Kind() == eValueKind::Bool) {
                        bJump = !sp->AsBool();
                    } else {
                        double d = 0;
                        if (!sp->ToDouble(d)) SLOW();
                        bJump = d == 0;
                    }
                    if (bJump && static_cast<std::uint32_t>(ip->a) > lMaxPC) SLOW();
                    sp->Clear();
                    --sp;
                    ip = bJump ? code + ip->a : ip + ip->n;
                    NEXT();
                }
                OP(F_FRAME)
                    if (ap + 2 > aEnd) SLOW();
                    (++ap)->AssignInt32(bp);
                    ap->SetTag(kTypeInteger);
                    (++ap)->AssignInt32(static_cast<std::int32_t>(sp - vBase + 1));
                    ap->SetTag(kTypeInteger);
                    ip += ip->n;
                    NEXT();
                OP(F_FRAMEDATA) {
                    const std::int32_t n = ip->a;
                    if (fuel < 2 || ap + 2 > aEnd || (n > 0 && vEnd - sp < n)) SLOW();
                    (++ap)->AssignInt32(bp);
                    ap->SetTag(kTypeInteger);
                    (++ap)->AssignInt32(static_cast<std::int32_t>(sp - vBase + 1));
                    ap->SetTag(kTypeInteger);
                    for (std::int32_t i = 0; i < n; ++i) *++sp = Value(std::int16_t{0});
                    fuel -= 1;
                    ip += ip->n;
                    NEXT();
                }
                OP(F_NDATA) {
                    const std::int32_t n = ip->a;
                    if (n > 0) {
                        if (vEnd - sp < n) SLOW();
                        for (std::int32_t i = 0; i < n; ++i) *++sp = Value(std::int16_t{0});
                    }
                    ip += ip->n;
                    NEXT();
                }
                OP(F_FCALL) {
                    if (ap < aBase || ap >= aEnd || static_cast<std::uint32_t>(ip->a) > lMaxPC) SLOW();
                    bp = ap->AsInt32();
                    (++ap)->AssignInt32(static_cast<std::int32_t>(ip - code) + ip->n);
                    ap->SetTag(kTypeInteger);
                    ip = code + ip->a;
                    NEXT();
                }
                OP(F_RETURN) {
                    if (ap - aBase < 2) SLOW();
                    const std::int32_t lRet = ap[0].AsInt32();
                    const std::int32_t lBase = ap[-1].AsInt32();
                    if (static_cast<std::uint32_t>(lRet) > lMaxPC) SLOW();
                    Value* pKeep = vBase + lBase;  // the result slot stays
                    while (sp > pKeep) {
                        sp->Clear();
                        --sp;
                    }
                    bp = ap[-2].AsInt32();
                    ap -= 3;
                    ip = code + lRet;
                    NEXT();
                }
                OP(F_PCALL) {
                    // clng, cstr and rnd: the frame's base from the address stack, the
                    // result into its slot, then the frame unwound.
                    if (ap - aBase < 1) SLOW();
                    const std::int32_t lBase = ap->AsInt32();
                    if (lBase < 0 || lBase > sp - vBase) SLOW();
                    if (ip->x != kFnRnd && sp < vBase) SLOW();
                    if (!BuiltinInto(ip->x, sp, vBase[lBase], *vm.moRandom)) SLOW();
                    const std::int32_t lFrame = ap[0].AsInt32();
                    const std::int32_t lCaller = ap[-1].AsInt32();
                    Value* pKeep = vBase + lFrame;
                    while (sp > pKeep) {
                        sp->Clear();
                        --sp;
                    }
                    bp = lCaller;
                    ap -= 2;
                    ip += ip->n;
                    NEXT();
                }
                OP(F_UNOP)
                    if (sp < vBase || !UnaryInPlace(ip->x, *sp)) SLOW();
                    ip += ip->n;
                    NEXT();
                OP(F_END)
                    NBX_SYNC();
                    return;

                BINCASES(kS, kS)
                BINCASES(kS, kG)
                BINCASES(kS, kL)
                BINCASES(kS, kK)
                BINCASES(kG, kG)
                BINCASES(kG, kL)
                BINCASES(kG, kK)
                BINCASES(kL, kG)
                BINCASES(kL, kL)
                BINCASES(kL, kK)
                BINCASES(kK, kG)
                BINCASES(kK, kL)
                BINCASES(kK, kK)
                OP(F_SLOW)
                SLOW();
#if !NBX_THREADED
                default:
                    break;
#endif
            }
#if NBX_THREADED
        slow:
#endif
            // Anything not handled above: one step of the reference stepper. An
            // entry with a folded row mark has counted two instructions; the
            // stepper runs only the mark.
            if (ip->flags) ++fuel;
        slow_norow:
            NBX_SYNC();
            if (!vm.ExecuteNextIstro()) return;
            // A jump out of the code: the stepper's next read reports it.
            if (static_cast<std::uint32_t>(vm.mlPC) > lMaxPC) vm.ExecuteNextIstro();
            NBX_LOAD();
        }
    }
#undef NBX_LOAD
#undef NBX_SYNC
#undef BINCASES
#undef BINCASE
#undef OP
#undef NEXT
#undef SLOW
#if NBX_THREADED
#undef BINLABEL
#undef BINLABELS
#pragma GCC diagnostic pop
#endif
#undef NBX_THREADED
}

}  // namespace nbx
