#include "vm/cFastCode.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace nbx {

namespace {

// One store instruction as the stepper would read it; op is -1 when the stepper
// must run the cell (no opcode, an operand that cannot be read, a cell past the
// room, an operator or built-in the fast loop leaves to the stepper, a target
// outside the store).
struct tOne {
    std::int32_t op = -1;
    std::int32_t len = 1;
    std::int32_t operand = 0;  // first operand; the cell of a constant's value
    std::int32_t type = 0;     // ICONST: the type code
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
    std::int32_t left = 0, right = 0, dest = 0;  // variable offsets, or the cells of constants (leftConst/rightConst)
    std::int32_t leftType = 0, rightType = 0;    // the type codes of constants
    bool leftLocal = false, rightLocal = false, destLocal = false;
    bool leftConst = false, rightConst = false;  // left / right is the cell of a constant
    std::int32_t immediate = 0;
    std::int32_t tag = 0;  // the immediate's type code
    std::int32_t next = 0;
    std::int32_t jump = -1;  // none
};

constexpr std::int32_t kRowLength = IstroLength(IROW);

// Whether a variable offset (or a constant's cell) still fits as an offset in bytes.
constexpr bool Scalable(std::int32_t l) {
    return l <= static_cast<std::int32_t>(std::numeric_limits<std::int32_t>::max() / sizeof(Value));
}

bool ValidTarget(std::int32_t lTarget, std::int32_t lMaxPC) { return lTarget >= 0 && lTarget <= lMaxPC; }

tOne Decode(const cByteCode& oCode, std::int32_t lAddr) {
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
            const Value& v = oCode.Data(lAddr + 2);
            if (v.Kind() == eValueKind::Int16 || v.Kind() == eValueKind::Int32) {
                o.bInt = true;
                o.immediate = v.AsInt32();
            }
            o.type = a;
            o.operand = lAddr + 2;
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

// The integer handler of each general binary-operator kind and space, kFastSlow
// for none: translating a million lines must not search the list each time.
struct tIntKinds {
    std::uint16_t a[kFastBinEnd - kFastBin][2];
};
constexpr tIntKinds MakeIntKinds() {
    tIntKinds t{};
    for (auto& r : t.a) r[0] = r[1] = kFastSlow;
    for (int i = 0; i < kFastIntCount; ++i) {
        const tFastIntShape& k = kFastIntShapes[i];
        const int iGeneral = FastBinId(k.iBin, FastPairIndex(k.k1, k.k2), k.iDst) - kFastBin;
        t.a[iGeneral][k.iSpace] = static_cast<std::uint16_t>(kFastBinEnd + i);
    }
    return t;
}
constexpr tIntKinds kIntKinds = MakeIntKinds();

// The integer handler for a general binary-operator entry, when its variable
// operands all lie in one space; kFastSlow when it has none.
std::uint16_t IntKindOf(const tEntry& e) {
    if (e.op < kFastBin || e.op >= kFastBinEnd) return kFastSlow;
    const int i = e.op - kFastBin;
    const int iPair = i % kFastPairCount;
    const int iDst = (i / kFastPairCount) % 3;
    int iSpace = -1;
    auto Space = [&](bool bLocal) {
        const int l = bLocal ? 1 : 0;
        if (iSpace == -1) iSpace = l;
        else if (iSpace != l) iSpace = 2;
    };
    if (kFastPairs[iPair][0] == kSrcVar) Space(e.leftLocal);
    if (kFastPairs[iPair][1] == kSrcVar) Space(e.rightLocal);
    if (iDst == kDstStore) Space(e.destLocal);
    if (iSpace == 2) return kFastSlow;
    return kIntKinds.a[i][iSpace < 0 ? 0 : iSpace];
}

}  // namespace

// The translation of one address at a time, each computed from the store alone, as
// the whole-store passes would: the fused entry (Fuse), a row mark folded into the
// entry behind it (Rowed), and a jump threaded into the entry at its target
// (Final).
class cFastCode::cTranslator {
public:
    explicit cTranslator(const cByteCode& oCode) : moCode(oCode), mlMaxPC(oCode.Size()) {}

    // Whether nested handlers may be made (not for an entry translated again after
    // its operands were other than 32-bit integers).
    void SetNested(bool bNested) { mbNested = bNested; }

    tEntry Final(std::int32_t lAddr) {
        if (lAddr < 0 || lAddr > mlMaxPC) {
            // Past the room (see the class comment).
            tEntry f;
            f.next = lAddr;
            return f;
        }
        tEntry j = Rowed(lAddr);
        if (j.op != kFastJump) return j;
        // A jump (perhaps behind a row mark) runs the entry at its target at once.
        const tEntry g = Rowed(j.jump);
        if (g.op == kFastSlow || g.op == kFastJump || j.steps + g.steps > 250) return j;
        tEntry h = g;
        h.steps = static_cast<std::uint8_t>(j.steps + g.steps);
        if (!g.hasRow && j.hasRow) {
            h.hasRow = 1;
            h.row = j.row;
        }
        return h;
    }

private:
    struct tSrc {
        int k = kSrcStack;
        std::int32_t idx = 0;
        bool bLocal = false;
        std::int32_t imm = 0;
        std::int32_t len = 0;
        std::int32_t type = 0;  // a constant's type code
    };

    // Translating one entry reads the same few cells again and again: the latest
    // decodings are kept, by address.
    const tOne& One(std::int64_t lAddr) const {
        static const tOne kNone;
        if (lAddr < 0 || lAddr > mlMaxPC) return kNone;
        tCached& c = mCache[static_cast<std::size_t>(lAddr) & (kCacheSize - 1)];
        if (c.lAddr != lAddr) {
            c.o = Decode(moCode, static_cast<std::int32_t>(lAddr));
            c.lAddr = lAddr;
        }
        return c.o;
    }

    bool Src(std::int64_t lAddr, tSrc& s) const {
        const tOne& o = One(lAddr);
        if (o.op == IFETCH) {
            s = {kSrcVar, o.operand, o.bLocal, 0, o.len, 0};
            return true;
        }
        if (o.op == ICONST) {
            s = {o.bInt ? kSrcImm : kSrcConst, o.operand, false, o.immediate, o.len, o.type};
            return true;
        }
        return false;
    }

    static void SetLeft(tEntry& f, const tSrc& s) {
        f.left = s.idx;
        f.leftType = s.type;
        f.leftLocal = s.bLocal;
        f.leftConst = s.k == kSrcConst || s.k == kSrcImm;
    }
    static void SetRight(tEntry& f, const tSrc& s) {
        f.right = s.idx;
        f.rightType = s.type;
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
                f.tag = s1.k == kSrcImm ? s1.type : s2.type;
                p += s1.len + s2.len;
                lCount = 2;
            } else if (One(p + s1.len).op == IBINOP) {
                k2 = s1.k;
                SetRight(f, s1);
                f.immediate = s1.imm;
                f.tag = s1.type;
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

    // "v = w op (x op2 k)": two fetches, an integer constant, two operators and a
    // store (perhaps behind a row mark), with a nested handler for the operators and
    // all three variables in one space; false when the instructions at lAddr are not
    // that.
    bool FuseNested(std::int32_t lAddr, tEntry& f) const {
        tSrc s1, s2, s3;
        std::int64_t p = lAddr;
        if (!Src(p, s1) || s1.k != kSrcVar) return false;
        p += s1.len;
        if (!Src(p, s2) || s2.k != kSrcVar) return false;
        p += s2.len;
        if (!Src(p, s3) || s3.k != kSrcImm) return false;
        p += s3.len;
        if (One(p).op != IBINOP) return false;
        const std::int32_t iInner = One(p).operand;
        p += IstroLength(IBINOP);
        if (One(p).op != IBINOP) return false;
        const std::int32_t iOuter = One(p).operand;
        p += IstroLength(IBINOP);
        f = tEntry{};
        std::int32_t lCount = 6;
        if (One(p).op == IROW && One(p + kRowLength).op == ISTORE) {
            f.hasRow = 1;
            f.row = One(p).operand;
            p += kRowLength;
            ++lCount;
        }
        const tOne& oStore = One(p);
        if (oStore.op != ISTORE || s1.bLocal != s2.bLocal || s1.bLocal != oStore.bLocal) return false;
        if (!Scalable(s1.idx) || !Scalable(s2.idx) || !Scalable(oStore.operand)) return false;
        const std::uint16_t lOp = FastNestId(FastBinFamily(iOuter), FastBinFamily(iInner), s1.bLocal ? 1 : 0);
        if (lOp == kFastSlow) return false;
        f.op = lOp;
        f.steps = static_cast<std::uint8_t>(lCount);
        f.left = s1.idx;
        f.right = s2.idx;
        f.leftLocal = f.rightLocal = f.destLocal = s1.bLocal;
        f.immediate = s3.imm;
        f.tag = s3.type;
        f.dest = oStore.operand;
        f.next = static_cast<std::int32_t>(p + IstroLength(ISTORE));
        return true;
    }

    tEntry Fuse(std::int32_t lAddr) {
        const tOne o = One(lAddr);
        const std::int64_t lAfter = static_cast<std::int64_t>(lAddr) + o.len;
        tEntry f;
        if (mbNested && FuseNested(lAddr, f)) return f;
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
                if (Src(lAfter, s2) && LonePush(lAfter)) {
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

    // A push that fuses with nothing: not the start of a binary operator, not
    // followed by a store, and not the first of two pushes, which it is when the
    // push behind it is such a lone push itself. A run of pushes decides from its
    // end, so the answers along a run are kept.
    bool AlonePush(std::int64_t lAddr, tSrc& s) const {
        tEntry f;
        return Src(lAddr, s) && !FuseBinary(static_cast<std::int32_t>(lAddr), f) && One(lAddr + s.len).op != ISTORE;
    }
    bool LonePush(std::int64_t lAddr) {
        std::vector<std::int64_t> vRun;
        bool bLone = false;
        for (std::int64_t a = lAddr;; ) {
            if (const auto it = mLone.find(a); it != mLone.end()) {
                bLone = it->second;
                break;
            }
            tSrc s;
            if (!AlonePush(a, s)) {
                bLone = false;
                break;
            }
            vRun.push_back(a);
            a += s.len;
        }
        for (auto it = vRun.rbegin(); it != vRun.rend(); ++it) {
            bLone = !bLone;
            mLone.emplace(*it, bLone);
        }
        return bLone;
    }

    // A row mark and the entry behind it become one entry, so that a new source
    // line costs no dispatch of its own.
    tEntry Rowed(std::int32_t lAddr) {
        if (One(lAddr).op != IROW || One(lAddr + kRowLength).op == IROW) return Fuse(lAddr);
        const tEntry g = Fuse(lAddr + kRowLength);
        if (g.op == kFastSlow || g.steps > 250) return Fuse(lAddr);
        tEntry h = g;
        h.steps = static_cast<std::uint8_t>(g.steps + 1);
        if (!g.hasRow) {
            h.hasRow = 1;
            h.row = One(lAddr).operand;
        }
        return h;
    }

    struct tCached {
        std::int64_t lAddr = -1;
        tOne o;
    };
    static constexpr std::size_t kCacheSize = 64;

    const cByteCode& moCode;
    std::int32_t mlMaxPC;
    std::unordered_map<std::int64_t, bool> mLone;
    mutable tCached mCache[kCacheSize];
    bool mbNested = true;
};

cFastCode::cFastCode(const cByteCode& oCode, const void* const* kHandlers)
    : moCode(oCode),
      mkHandlers(kHandlers),
      mlMaxPC(oCode.Size()),
      mlAddrs(static_cast<std::uint32_t>(oCode.Size()) + 1 + 16),
      mvAt(mlAddrs, 0),
      mpAt(mvAt.data()),
      mpTranslator(std::make_unique<cTranslator>(oCode)) {}

cFastCode::~cFastCode() {
    for (tFast* p : mvChunks) delete[] p;
}

tFast* cFastCode::EntryAt(std::int32_t lAddr) {
    // As a store of mlAddrs entries would: what lies past it is its last.
    const std::uint32_t l = std::min(static_cast<std::uint32_t>(lAddr), mlAddrs - 1);
    if (const std::uint32_t i = mpAt[l]) return &mvChunks[i >> kChunkBits][i & (kChunkEntries - 1)];
    const std::uint32_t i = mlEntries;
    if ((i >> kChunkBits) >= mvChunks.size()) {
        mvChunks.push_back(new tFast[kChunkEntries]);
        mpChunks = mvChunks.data();
    }
    tFast& f = mvChunks[i >> kChunkBits][i & (kChunkEntries - 1)];
    f.op = kFastTranslate;
    f.steps = 0;
    f.addr = static_cast<std::int32_t>(l);
    f.handler = mkHandlers ? mkHandlers[kFastTranslate] : nullptr;
    ++mlEntries;
    mpAt[l] = i;
    return &f;
}

const Value* cFastCode::Pooled(const Value& v) {
    if (mlPoolUsed == kChunkEntries) {
        mvPoolChunks.push_back(std::make_unique<Value[]>(kChunkEntries));
        mlPoolUsed = 0;
    }
    Value& p = mvPoolChunks.back()[mlPoolUsed++];
    p = v;
    return &p;
}

void cFastCode::Translate(const tFast& fPending, bool bGeneral) {
    // The loop holds its entries as const; they are this code's own.
    tFast& f = const_cast<tFast&>(fPending);
    struct tNested {
        cTranslator& t;
        ~tNested() { t.SetNested(true); }
    } oRestore{*mpTranslator};
    mpTranslator->SetNested(!bGeneral);
    const tEntry e = mpTranslator->Final(f.addr);
    auto Constant = [&](std::int32_t lCell, std::int32_t lType) {
        Value v = moCode.Data(lCell);
        v.SetTag(lType);
        return Pooled(v);
    };
    // Everything that allocates goes first, so that a failure leaves f pending.
    const Value* pLeft = e.leftConst ? Constant(e.left, e.leftType) : nullptr;
    const Value* pRight = e.rightConst ? Constant(e.right, e.rightType) : nullptr;
    const tFast* pNext = EntryAt(e.next);
    const tFast* pJump = e.jump >= 0 ? EntryAt(e.jump) : nullptr;
    // A call's return address will be looked up without making an entry.
    if (e.op == kFastCall) EntryAt(e.right);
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
    f.leftConst = pLeft;
    f.rightConst = pRight;
    f.immediate = e.immediate;
    f.next = pNext;
    f.jump = pJump;
    f.tag = e.tag;
    if (const std::uint16_t lInt = IntKindOf(e); !bGeneral && lInt != kFastSlow) f.op = lInt;
    // The handlers take variable offsets in bytes, which saves them the scaling. The
    // right operand of a call is its return address, and dest of a call, a frame or
    // INDATA the cells reserved; a constant's cell is not read by the loop. An offset
    // too large for bytes leaves the entry to the stepper.
    constexpr auto kBytes = static_cast<std::int32_t>(sizeof(Value));
    const bool bRightVar = !e.rightConst && f.op != kFastCall;
    const bool bDestVar =
        f.op != kFastCall && f.op != kFastFrameData && f.op != kFastChopFrameData && f.op != kFastData;
    if ((!e.leftConst && !Scalable(f.left)) || (bRightVar && !Scalable(f.right)) || (bDestVar && !Scalable(f.dest))) {
        f.op = kFastSlow;
    } else {
        if (!e.leftConst) f.left *= kBytes;
        if (bRightVar) f.right *= kBytes;
        if (bDestVar) f.dest *= kBytes;
    }
    if (mkHandlers) f.handler = mkHandlers[f.op];
}

}  // namespace nbx
