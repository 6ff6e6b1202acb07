// The fast loop behind cVirtualMachine::Execute.
//
// The store is translated once into one compact instruction per cell address (not
// per instruction: a jump may land on any cell, operands included, and must then
// run whatever that cell decodes to, exactly as single-stepping would). Operands
// are read and checked during the translation, constants go to a pool that
// already carries their type codes, and each binary operator gets its own
// dispatch case.
//
// Only the successful path of an instruction is handled here. Whenever anything
// is unusual (a cell that is no valid instruction, a stack that must grow or is
// empty, an index outside the stack, mismatched type codes, an operation that
// fails) the loop writes its registers back and lets the reference stepper run
// that one instruction. The stepper then either carries it out or raises exactly
// the error a stepped run raises, with the same stacks and registers. So error
// behaviour needs no second implementation.
//
// Registers live in locals; they are written back (Sync) before anything that can
// look at the machine or throw, and reloaded (Load) afterwards.

#include <algorithm>
#include <cstdint>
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
    F_FCALL,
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
    F_BIN,  // F_BIN + operator code, 19 cases
};

constexpr int kBinLast = F_BIN + kBinOpCount - 1;

struct tFastIstro {
    std::uint8_t op;
    std::uint8_t x;  // operator code of F_UNOP
    std::int32_t a;  // operand: pool index, target, offset, count, row
};

// Instructions between two looks at the stop request and the step limit.
constexpr std::uint64_t kCheckInterval = 4096;
// Looks between two calls of the host's event pump.
constexpr std::uint32_t kPumpEvery = 64;

tFastIstro Decode(const cByteCode& oCode, std::int32_t lAddr, std::vector<Value>& vPool) {
    tFastIstro f{F_SLOW, 0, 0};
    const std::int32_t op = cByteCode::OpCodeOf(oCode.Data(lAddr));
    if (op < 0) return f;
    // Operands the stepper would read must lie in the room.
    const std::int32_t lLen = op == IFCALL ? 2 : cByteCode::IstroSize(op);
    if (static_cast<std::int64_t>(lAddr) + lLen - 1 > oCode.Size()) return f;
    std::int32_t a = 0;
    if (lLen > 1 && !cByteCode::OperandOf(oCode.Data(lAddr + 1), a)) return f;
    f.a = a;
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
        case IPCALL: break;  // built-ins run in the stepper
        case INDATA: f.op = F_NDATA; break;
        case ISTORE: f.op = cByteCode::FlagOf(oCode.Data(lAddr + 2)) ? F_STORE_L : F_STORE_G; break;
        case IFETCH: f.op = cByteCode::FlagOf(oCode.Data(lAddr + 2)) ? F_FETCH_L : F_FETCH_G; break;
        case ICHOP: f.op = F_CHOP; break;
        case IRETURN: f.op = F_RETURN; break;
        case IJUMP: f.op = F_JUMP; break;
        case IEND: f.op = F_END; break;
        case IBINOP:
            if (a >= 0 && a < kBinOpCount) f.op = static_cast<std::uint8_t>(F_BIN + a);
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
    return f;
}

bool IsCompare(int iOp) { return iOp >= kOpGe && iOp <= kOpEq; }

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
    std::vector<tFastIstro> vCode(static_cast<std::size_t>(lRoom) + 5, tFastIstro{F_SLOW, 0, 0});
    for (std::int32_t i = 0; i <= lRoom; ++i) vCode[static_cast<std::size_t>(i)] = Decode(oCode, i, vPool);
    const tFastIstro* const code = vCode.data();
    const Value* const pool = vPool.data();
    const std::uint32_t lMaxPC = static_cast<std::uint32_t>(lRoom);

    cStack& sv = vm.moStackVar;
    cStack& sa = vm.moStackAddr;

    // Registers and stack pointers. vEnd/aEnd: the last cell a push may use without
    // growing the room or passing the limit.
    const tFastIstro* ip = nullptr;
    std::int32_t bp = 0, row = 1;
    Value *vBase = nullptr, *sp = nullptr, *vEnd = nullptr;
    Value *aBase = nullptr, *ap = nullptr, *aEnd = nullptr;
    bool bSynced = true;

    auto Load = [&]() {
        ip = code + vm.mlPC;
        bp = vm.mlBP;
        row = vm.mlRow;
        vBase = sv.mtItems.data();
        sp = vBase + sv.mlTop;
        vEnd = vBase + std::min(sv.mlSize, sv.mlLimit - 1);
        aBase = sa.mtItems.data();
        ap = aBase + sa.mlTop;
        aEnd = aBase + std::min(sa.mlSize, sa.mlLimit - 1);
        bSynced = false;
    };
    auto Sync = [&]() {
        if (bSynced) return;
        vm.mlPC = static_cast<std::int32_t>(ip - code);
        vm.mlBP = bp;
        vm.mlRow = row;
        sv.mlTop = static_cast<std::int32_t>(sp - vBase);
        sa.mlTop = static_cast<std::int32_t>(ap - aBase);
        bSynced = true;
    };

    // lFuel counts down once per instruction; when it reaches 0, instruction lAt is
    // about to run and the stop request and step limit are looked at.
    const std::uint64_t lLimit = vm.mlStepLimit;
    std::uint32_t lChecks = 0;
    auto NextCheck = [&](std::uint64_t lFrom) {
        std::uint64_t lNext = lFrom + kCheckInterval;
        if (lLimit && lNext > lLimit + 1) lNext = lLimit + 1;
        return lNext;
    };
    std::uint64_t lAt = NextCheck(1);
    std::uint64_t lFuel = lAt;

    Load();
    try {
        for (;;) {
            if (--lFuel == 0) {
                Sync();
                if (vm.mbStop.load(std::memory_order_relaxed)) vm.moRunTimeError.RaiseError(kRteStopped, row);
                if (lLimit && lAt - 1 >= lLimit) vm.moRunTimeError.RaiseError(kRteStepLimit, row);
                if (++lChecks % kPumpEvery == 0) {
                    vm.moHost->PumpEvents();
                    if (vm.mbStop.load(std::memory_order_relaxed)) vm.moRunTimeError.RaiseError(kRteStopped, row);
                }
                const std::uint64_t lNext = NextCheck(lAt);
                lFuel = lNext - lAt;
                lAt = lNext;
                Load();
            }
            const tFastIstro& in = *ip;
            switch (in.op) {
                case F_NOP:
                    ip += 1;
                    continue;
                case F_CONST:
                    if (sp >= vEnd) break;
                    *++sp = pool[in.a];
                    ip += 3;
                    continue;
                case F_FETCH_G:
                case F_FETCH_L: {
                    const std::int64_t lIdx = static_cast<std::int64_t>(in.a) + (in.op == F_FETCH_L ? bp : 0);
                    if (lIdx < 0 || lIdx > sp - vBase || sp >= vEnd) break;
                    ++sp;
                    *sp = vBase[lIdx];
                    ip += 3;
                    continue;
                }
                case F_STORE_G:
                case F_STORE_L: {
                    const std::int64_t lIdx = static_cast<std::int64_t>(in.a) + (in.op == F_STORE_L ? bp : 0);
                    // The index names a cell of the stack after the pop.
                    if (lIdx < 0 || lIdx >= sp - vBase) break;
                    vBase[lIdx] = std::move(*sp);
                    --sp;
                    ip += 3;
                    continue;
                }
                case F_CHOP:
                    if (sp < vBase) break;
                    sp->Clear();
                    --sp;
                    ip += 1;
                    continue;
                case F_ROW:
                    row = in.a;
                    ip += 2;
                    continue;
                case F_JUMP:
                    if (static_cast<std::uint32_t>(in.a) > lMaxPC) break;
                    ip = code + in.a;
                    continue;
                case F_POPJF: {
                    if (sp < vBase || sp->Tag() != kTypeBoolean) break;
                    bool bJump;
                    if (sp->Kind() == eValueKind::Bool) {
                        bJump = !sp->AsBool();
                    } else {
                        double d = 0;
                        if (!sp->ToDouble(d)) break;
                        bJump = d == 0;
                    }
                    if (bJump && static_cast<std::uint32_t>(in.a) > lMaxPC) break;
                    sp->Clear();
                    --sp;
                    ip = bJump ? code + in.a : ip + 2;
                    continue;
                }
                case F_FRAME:
                    if (ap + 2 > aEnd) break;
                    (++ap)->AssignInt32(bp);
                    ap->SetTag(kTypeInteger);
                    (++ap)->AssignInt32(static_cast<std::int32_t>(sp - vBase + 1));
                    ap->SetTag(kTypeInteger);
                    ip += 1;
                    continue;
                case F_NDATA: {
                    const std::int32_t n = in.a;
                    if (n > 0) {
                        if (vEnd - sp < n) break;
                        for (std::int32_t i = 0; i < n; ++i) {
                            *++sp = Value(std::int16_t{0});
                        }
                    }
                    ip += 2;
                    continue;
                }
                case F_FCALL: {
                    if (ap < aBase || ap >= aEnd || static_cast<std::uint32_t>(in.a) > lMaxPC) break;
                    bp = ap->AsInt32();
                    (++ap)->AssignInt32(static_cast<std::int32_t>(ip - code) + 3);
                    ap->SetTag(kTypeInteger);
                    ip = code + in.a;
                    continue;
                }
                case F_RETURN: {
                    if (ap - aBase < 2) break;
                    const std::int32_t lRet = ap[0].AsInt32();
                    const std::int32_t lBase = ap[-1].AsInt32();
                    if (static_cast<std::uint32_t>(lRet) > lMaxPC) break;
                    Value* pKeep = vBase + lBase;  // the result slot stays
                    while (sp > pKeep) {
                        sp->Clear();
                        --sp;
                    }
                    bp = ap[-2].AsInt32();
                    ap -= 3;
                    ip = code + lRet;
                    continue;
                }
                case F_UNOP: {
                    if (sp < vBase) break;
                    Value vOut;
                    if (UnaryOperation(in.x, *sp, vOut) != 0) break;
                    const std::int32_t t = sp->Tag();
                    *sp = std::move(vOut);
                    sp->SetTag(t);
                    ip += 2;
                    continue;
                }
                case F_END:
                    Sync();
                    return;
                default:
                    if (in.op >= F_BIN && in.op <= kBinLast) {
                        if (sp - vBase < 1) break;
                        Value& r = *sp;
                        Value& l = sp[-1];
                        if (l.Tag() != r.Tag()) break;
                        const int iOp = in.op - F_BIN;
                        if (l.Kind() == eValueKind::Int32 && r.Kind() == eValueKind::Int32) {
                            const std::int32_t x = l.AsInt32(), y = r.AsInt32();
                            std::int32_t z = 0;
                            bool bDone = true;
                            switch (iOp) {
                                case kOpAdd: bDone = !__builtin_add_overflow(x, y, &z); break;
                                case kOpSub: bDone = !__builtin_sub_overflow(x, y, &z); break;
                                case kOpMul: bDone = !__builtin_mul_overflow(x, y, &z); break;
                                case kOpMod:
                                    bDone = y != 0 && y != -1;
                                    if (bDone) z = x % y;
                                    break;
                                case kOpIntDiv:
                                    bDone = y != 0 && y != -1;
                                    if (bDone) z = x / y;
                                    break;
                                case kOpAnd: z = x & y; break;
                                case kOpOr: z = x | y; break;
                                case kOpXor: z = x ^ y; break;
                                case kOpGe: l.AssignBool(x >= y); goto cmp_done;
                                case kOpLe: l.AssignBool(x <= y); goto cmp_done;
                                case kOpGt: l.AssignBool(x > y); goto cmp_done;
                                case kOpLt: l.AssignBool(x < y); goto cmp_done;
                                case kOpNe: l.AssignBool(x != y); goto cmp_done;
                                case kOpEq: l.AssignBool(x == y); goto cmp_done;
                                default: bDone = false; break;
                            }
                            if (bDone) {
                                l.AssignInt32(z);
                                r.Clear();
                                --sp;
                                ip += 2;
                                continue;
                            }
                        }
                        {
                            Value vOut;
                            if (BinaryOperation(iOp, l, r, vOut) != 0) break;
                            const std::int32_t t = IsCompare(iOp) ? kTypeBoolean : r.Tag();
                            l = std::move(vOut);
                            l.SetTag(t);
                            r.Clear();
                            --sp;
                            ip += 2;
                            continue;
                        }
                    cmp_done:
                        l.SetTag(kTypeBoolean);
                        r.Clear();
                        --sp;
                        ip += 2;
                        continue;
                    }
                    break;
            }
            // Anything not handled above: one step of the reference stepper.
            Sync();
            if (!vm.ExecuteNextIstro()) return;
            // A jump out of the code: the stepper's next read reports it.
            if (static_cast<std::uint32_t>(vm.mlPC) > lMaxPC) vm.ExecuteNextIstro();
            Load();
        }
    } catch (...) {
        Sync();
        throw;
    }
}

}  // namespace nbx
