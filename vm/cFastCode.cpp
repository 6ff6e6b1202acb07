#include "vm/cFastCode.h"

#include <algorithm>

namespace nbx {

namespace {

// One store instruction as the stepper would read it; op is -1 when the stepper
// must run the cell (no opcode, an operand that cannot be read, a cell past the
// room, an operator or built-in the fast loop leaves to the stepper, a target
// outside the store).
struct tOne {
    std::int32_t op = -1;
    std::int32_t len = 1;
    std::int32_t operand = 0;  // first operand; the pool index of a constant
    bool bLocal = false;       // ISTORE, IFETCH
    bool bInt = false;         // ICONST of a 16- or 32-bit integer
    std::int32_t immediate = 0;  // its value
};

// An entry during translation: addresses and pool indices instead of pointers.
// The fields are those of tFast (cFastCode.h).
struct tEntry {
    std::uint16_t op = kFastSlow;
    std::uint8_t steps = 1;
    std::uint8_t code = 0;
    std::uint8_t hasRow = 0;
    std::int32_t row = 0;
    std::int32_t left = 0, right = 0, dest = 0;  // variable offsets, or pool indices (leftConst/rightConst)
    bool leftLocal = false, rightLocal = false, destLocal = false;
    bool leftConst = false, rightConst = false;  // left / right is a pool index
    std::int32_t immediate = 0;
    std::int32_t next = 0;
    std::int32_t jump = 0;
};

constexpr std::int32_t kRowLength = IstroLength(IROW);

bool ValidTarget(std::int32_t lTarget, std::int32_t lMaxPC) { return lTarget >= 0 && lTarget <= lMaxPC; }

tOne Decode(const cByteCode& oCode, std::int32_t lAddr, std::vector<Value>& vPool) {
    tOne o;
    const std::int32_t op = cByteCode::OpCodeOf(oCode.Data(lAddr));
    if (op < 0) return o;
    const std::int32_t lLen = cByteCode::IstroSize(op);
    // IFCALL's second operand is never read.
    const std::int32_t lRead = op == IFCALL ? 2 : lLen;
    if (static_cast<std::int64_t>(lAddr) + lRead - 1 > oCode.Size()) return o;
    std::int32_t a = 0;
    if (lLen > 1 && !cByteCode::OperandOf(oCode.Data(lAddr + 1), a)) return o;
    o.len = lLen;
    o.operand = a;
    switch (op) {
        case ICONST: {
            Value v = oCode.Data(lAddr + 2);
            v.SetTag(a);
            if (v.Kind() == eValueKind::Int16 || v.Kind() == eValueKind::Int32) {
                o.bInt = true;
                o.immediate = v.AsInt32();
            }
            o.operand = static_cast<std::int32_t>(vPool.size());
            vPool.push_back(std::move(v));
            break;
        }
        case IPCALL:
            if (a != kFnCLng && a != kFnCStr && a != kFnRnd) return tOne{};
            break;
        case ISTORE:
        case IFETCH:
            // Below the frame or the stack: the stepper's (it fails, or reaches a
            // cell under the frame, which no compiled program does).
            if (a < 0) return tOne{};
            o.bLocal = cByteCode::FlagOf(oCode.Data(lAddr + 2));
            break;
        case IBINOP:
            if (a < 0 || a >= kBinOpCount) return tOne{};
            break;
        case IUNOP:
            if (a < 0 || a >= kUnOpCount) return tOne{};
            break;
        case IJUMP:
        case IPOPJF:
        case IFCALL:
            if (!ValidTarget(a, oCode.Size())) return tOne{};
            break;
        default: break;
    }
    o.op = op;
    return o;
}

// Translation of the whole store, address by address.
class cTranslator {
public:
    cTranslator(const cByteCode& oCode, std::vector<Value>& vPool) : mlMaxPC(oCode.Size()) {
        const std::size_t n = static_cast<std::size_t>(mlMaxPC) + 1;
        mvOne.resize(n + 8);
        for (std::int32_t i = 0; i <= mlMaxPC; ++i) mvOne[static_cast<std::size_t>(i)] = Decode(oCode, i, vPool);
    }

    std::vector<tEntry> Run() {
        const std::size_t n = static_cast<std::size_t>(mlMaxPC) + 1;
        // Past the room: slow entries (see the class comment).
        std::vector<tEntry> vFused(n + 16);
        for (std::size_t i = n; i < vFused.size(); ++i) vFused[i].next = static_cast<std::int32_t>(i);
        // From the end: a push fuses with the push behind it only when that one
        // fuses with nothing else.
        for (std::int32_t i = mlMaxPC; i >= 0; --i) vFused[static_cast<std::size_t>(i)] = Fuse(i, vFused);
        std::vector<tEntry> vRowed(vFused);
        for (std::int32_t i = 0; i <= mlMaxPC; ++i) FoldRow(i, vFused, vRowed);
        // Done with: at most two copies of the entries are held at any time, which
        // matters for a long program (a few dozen bytes per cell each).
        std::vector<tEntry>().swap(vFused);
        std::vector<tEntry> vFinal(vRowed);
        for (std::int32_t i = 0; i <= mlMaxPC; ++i) ThreadJump(i, vRowed, vFinal);
        return vFinal;
    }

private:
    struct tSrc {
        int k = kSrcStack;
        std::int32_t idx = 0;
        bool bLocal = false;
        std::int32_t imm = 0;
        std::int32_t len = 0;
    };

    const tOne& One(std::int64_t lAddr) const {
        static const tOne kNone;
        return lAddr >= 0 && lAddr <= mlMaxPC ? mvOne[static_cast<std::size_t>(lAddr)] : kNone;
    }

    bool Src(std::int64_t lAddr, tSrc& s) const {
        const tOne& o = One(lAddr);
        if (o.op == IFETCH) {
            s = {kSrcVar, o.operand, o.bLocal, 0, o.len};
            return true;
        }
        if (o.op == ICONST) {
            s = {o.bInt ? kSrcImm : kSrcConst, o.operand, false, o.immediate, o.len};
            return true;
        }
        return false;
    }

    static void SetLeft(tEntry& f, const tSrc& s) {
        f.left = s.idx;
        f.leftLocal = s.bLocal;
        f.leftConst = s.k == kSrcConst || s.k == kSrcImm;
    }
    static void SetRight(tEntry& f, const tSrc& s) {
        f.right = s.idx;
        f.rightLocal = s.bLocal;
        f.rightConst = s.k == kSrcConst || s.k == kSrcImm;
    }

    static tEntry Entry(std::uint16_t op, std::int32_t lCount, std::int64_t lNext) {
        tEntry f;
        f.op = op;
        f.steps = static_cast<std::uint8_t>(lCount);
        f.next = static_cast<std::int32_t>(lNext);
        return f;
    }

    // A binary operator with operands fetched or on the stack, and its result
    // pushed, stored or jumped on; false when the instructions at lAddr are not one.
    bool FuseBinary(std::int32_t lAddr, tEntry& f) const {
        tSrc s1, s2;
        int k1 = kSrcStack, k2 = kSrcStack;
        std::int64_t p = lAddr;
        std::int32_t lCount = 0;
        f = tEntry{};
        if (Src(p, s1)) {
            if (Src(p + s1.len, s2)) {
                if (One(p + s1.len + s2.len).op != IBINOP || FastPairIndex(s1.k, s2.k) < 0) return false;
                k1 = s1.k;
                k2 = s2.k;
                SetLeft(f, s1);
                SetRight(f, s2);
                f.immediate = s1.k == kSrcImm ? s1.imm : s2.imm;
                p += s1.len + s2.len;
                lCount = 2;
            } else if (One(p + s1.len).op == IBINOP) {
                k2 = s1.k;
                SetRight(f, s1);
                f.immediate = s1.imm;
                p += s1.len;
                lCount = 1;
            } else {
                return false;
            }
        } else if (One(p).op != IBINOP) {
            return false;
        }
        const std::int32_t iOp = One(p).operand;
        p += IstroLength(IBINOP);
        ++lCount;
        // The destination, perhaps behind a row mark (a While's condition ends on the
        // row of its Wend).
        std::int64_t q = p;
        std::int32_t lRowCount = 0;
        if (One(q).op == IROW && (One(q + kRowLength).op == ISTORE || One(q + kRowLength).op == IPOPJF)) {
            f.hasRow = 1;
            f.row = One(q).operand;
            q += kRowLength;
            lRowCount = 1;
        }
        int kd = kDstPush;
        if (One(q).op == ISTORE) {
            kd = kDstStore;
            f.dest = One(q).operand;
            f.destLocal = One(q).bLocal;
            p = q + IstroLength(ISTORE);
            lCount += 1 + lRowCount;
        } else if (One(q).op == IPOPJF) {
            kd = kDstJumpFalse;
            f.jump = One(q).operand;
            p = q + IstroLength(IPOPJF);
            lCount += 1 + lRowCount;
        } else {
            f.hasRow = 0;
            f.row = 0;
        }
        f.op = FastBinId(FastBinFamily(iOp), FastPairIndex(k1, k2), kd);
        f.code = static_cast<std::uint8_t>(iOp);
        f.steps = static_cast<std::uint8_t>(lCount);
        f.next = static_cast<std::int32_t>(p);
        return true;
    }

    tEntry Fuse(std::int32_t lAddr, const std::vector<tEntry>& vFused) const {
        const tOne& o = One(lAddr);
        const std::int64_t lAfter = static_cast<std::int64_t>(lAddr) + o.len;
        tEntry f;
        if (FuseBinary(lAddr, f)) return f;
        switch (o.op) {
            case INOP: return Entry(kFastNop, 1, lAfter);
            case IROW: {
                f = Entry(kFastNop, 1, lAfter);
                f.hasRow = 1;
                f.row = o.operand;
                return f;
            }
            case IFETCH:
            case ICONST: {
                tSrc s1, s2;
                Src(lAddr, s1);
                const bool bVar1 = s1.k == kSrcVar;
                if (One(lAfter).op == ISTORE) {
                    f = Entry(bVar1 ? kFastMoveV : kFastMoveK, 2, lAfter + IstroLength(ISTORE));
                    SetLeft(f, s1);
                    f.dest = One(lAfter).operand;
                    f.destLocal = One(lAfter).bLocal;
                    return f;
                }
                // Two pushes in a row, when the second is a push of its own.
                const tEntry& g = vFused[static_cast<std::size_t>(lAfter)];
                if (Src(lAfter, s2) && g.steps == 1 && !g.hasRow && (g.op == kFastPushV || g.op == kFastPushK)) {
                    const bool bVar2 = s2.k == kSrcVar;
                    f = Entry(bVar1 ? (bVar2 ? kFastPushVV : kFastPushVK) : (bVar2 ? kFastPushKV : kFastPushKK), 2,
                              lAfter + s2.len);
                    SetLeft(f, s1);
                    SetRight(f, s2);
                    return f;
                }
                f = Entry(bVar1 ? kFastPushV : kFastPushK, 1, lAfter);
                SetLeft(f, s1);
                return f;
            }
            case IFRAME:
                if (One(lAfter).op == INDATA) {
                    f = Entry(kFastFrameData, 2, lAfter + IstroLength(INDATA));
                    f.dest = One(lAfter).operand;
                    return f;
                }
                return Entry(kFastFrame, 1, lAfter);
            case ICHOP: {
                // A call statement ends on ICHOP; often the routine returns or the
                // next call statement opens its frame right behind it.
                std::int64_t q = lAfter;
                std::int32_t lRow = 0;
                bool bRow = false;
                if (One(q).op == IROW) {
                    bRow = true;
                    lRow = One(q).operand;
                    q += kRowLength;
                }
                const std::int64_t lData = q + IstroLength(IFRAME);
                if (One(q).op == IRETURN) {
                    f = Entry(kFastChopReturn, 2 + bRow, q + IstroLength(IRETURN));
                } else if (One(q).op == IFRAME && One(lData).op == INDATA) {
                    f = Entry(kFastChopFrameData, 3 + bRow, lData + IstroLength(INDATA));
                    f.dest = One(lData).operand;
                } else {
                    return Entry(kFastChop, 1, lAfter);
                }
                f.hasRow = bRow;
                f.row = lRow;
                return f;
            }
            case IFCALL: {
                // The routine's own cells are reserved by the INDATA at its entry.
                const std::int32_t lTarget = o.operand;
                if (One(lTarget).op == INDATA) {
                    f = Entry(kFastCall, 2, static_cast<std::int64_t>(lTarget) + IstroLength(INDATA));
                    f.dest = One(lTarget).operand;
                } else {
                    f = Entry(kFastCall, 1, lTarget);
                    f.dest = -1;
                }
                f.jump = lTarget;
                f.right = lAddr + IstroLength(IFCALL);
                return f;
            }
            case INDATA:
                f = Entry(kFastData, 1, lAfter);
                f.dest = o.operand;
                return f;
            case ISTORE:
                f = Entry(kFastStore, 1, lAfter);
                f.dest = o.operand;
                f.destLocal = o.bLocal;
                return f;
            case IRETURN: return Entry(kFastReturn, 1, lAfter);
            case IJUMP:
                f = Entry(kFastJump, 1, o.operand);
                f.jump = o.operand;
                return f;
            case IPOPJF:
                f = Entry(kFastPopJumpFalse, 1, lAfter);
                f.jump = o.operand;
                return f;
            case IPCALL:
                f = Entry(kFastBuiltin, 1, lAfter);
                f.code = static_cast<std::uint8_t>(o.operand);
                return f;
            case IUNOP:
                f = Entry(kFastUnary, 1, lAfter);
                f.code = static_cast<std::uint8_t>(o.operand);
                return f;
            case IEND: return Entry(kFastEnd, 1, lAddr);  // the run ends with mlPC on IEND
            default: break;
        }
        return Entry(kFastSlow, 1, lAddr);
    }

    // A row mark and the entry behind it become one entry, so that a new source
    // line costs no dispatch of its own.
    void FoldRow(std::int32_t lAddr, const std::vector<tEntry>& vFused, std::vector<tEntry>& vRowed) const {
        const tOne& o = One(lAddr);
        if (o.op != IROW) return;
        const tEntry& g = vFused[static_cast<std::size_t>(lAddr + kRowLength)];
        if (g.op == kFastSlow || One(lAddr + kRowLength).op == IROW || g.steps > 250) return;
        tEntry h = g;
        h.steps = static_cast<std::uint8_t>(g.steps + 1);
        if (!g.hasRow) {
            h.hasRow = 1;
            h.row = o.operand;
        }
        vRowed[static_cast<std::size_t>(lAddr)] = h;
    }

    // A jump (perhaps behind a row mark) runs the entry at its target at once.
    void ThreadJump(std::int32_t lAddr, const std::vector<tEntry>& vRowed, std::vector<tEntry>& vFinal) const {
        const tEntry& j = vRowed[static_cast<std::size_t>(lAddr)];
        if (j.op != kFastJump) return;
        const tEntry& g = vRowed[static_cast<std::size_t>(j.jump)];
        if (g.op == kFastSlow || g.op == kFastJump || j.steps + g.steps > 250) return;
        tEntry h = g;
        h.steps = static_cast<std::uint8_t>(j.steps + g.steps);
        if (!g.hasRow && j.hasRow) {
            h.hasRow = 1;
            h.row = j.row;
        }
        vFinal[static_cast<std::size_t>(lAddr)] = h;
    }

    std::int32_t mlMaxPC;
    std::vector<tOne> mvOne;
};

}  // namespace

cFastCode::cFastCode(const cByteCode& oCode) : mlMaxPC(oCode.Size()) {
    std::vector<tEntry> vEntries;
    {
        // The translator's decoding of every address goes before the entries are
        // turned into the final code.
        cTranslator oTranslator(oCode, mvPool);
        vEntries = oTranslator.Run();
    }
    // The pool is complete: its addresses and the entries' addresses are final.
    mvCode.resize(vEntries.size());
    const std::size_t lLast = vEntries.size() - 1;
    auto At = [&](std::int32_t l) { return &mvCode[std::min(static_cast<std::size_t>(l), lLast)]; };
    for (std::size_t i = 0; i < vEntries.size(); ++i) {
        const tEntry& e = vEntries[i];
        tFast& f = mvCode[i];
        f.op = e.op;
        f.steps = e.steps;
        f.code = e.code;
        f.hasRow = e.hasRow;
        f.row = e.row;
        f.left = e.left;
        f.right = e.right;
        f.dest = e.dest;
        f.leftLocal = e.leftLocal;
        f.rightLocal = e.rightLocal;
        f.destLocal = e.destLocal;
        f.leftConst = e.leftConst ? &mvPool[static_cast<std::size_t>(e.left)] : nullptr;
        f.rightConst = e.rightConst ? &mvPool[static_cast<std::size_t>(e.right)] : nullptr;
        f.immediate = e.immediate;
        f.next = At(e.next);
        f.jump = At(e.jump);
    }
}

}  // namespace nbx
