/*
 * Packs a program's Values into 8-byte cells and rebuilds them on reading. Every builder ends in
 * AddData, which claims the cell after mlLast, widens the room if that cell lies beyond it, and
 * lets Put choose the compact form; Cell is the inverse of Put. Neither Put nor Cell checks its
 * index, so callers test it against the room first. A jump target that is unknown when the
 * instruction is appended can be filled in later through SetIstroParam.
 */
#include "vm/cByteCode.h"

#include <bit>
#include <cstdio>

#include "common/cError.h"

namespace nbx {

namespace {

constexpr std::int32_t kRoomStep = 100;

[[noreturn]] void NotPresent(const char* sSource) {
    throw cError(kErrGeneral, sSource, "Instruction Not Present");
}

}  // namespace

// mlSize already starts at 100, but no chunk exists until Widen runs, and even reading cell 0
// needs one.
cByteCode::cByteCode() { Widen(kRoomStep); }

Value cByteCode::Cell(std::int64_t idx) const {
    const tCell& c = CellAt(idx);
    switch (c.iKind) {
        // Put stored the sign-extended 32-bit form, so narrowing restores negatives: -1 is held as
        // 0xFFFFFFFF and comes back as -1.
        case static_cast<std::uint8_t>(eValueKind::Int16): return Value(static_cast<std::int16_t>(c.lBits));
        case static_cast<std::uint8_t>(eValueKind::Int32): return Value(static_cast<std::int32_t>(c.lBits));
        case static_cast<std::uint8_t>(eValueKind::Single): return Value(std::bit_cast<float>(c.lBits));
        case static_cast<std::uint8_t>(eValueKind::Bool): return Value(c.lBits != 0);
        case kSideKind: return mvSide[c.lBits];
        default: return Value();
    }
}

void cByteCode::Put(std::int64_t idx, const Value& vData) {
    tCell& c = mvChunks[static_cast<std::size_t>(idx >> kChunkBits)][static_cast<std::size_t>(idx & (kChunkCells - 1))];
    tCell n;
    n.iKind = static_cast<std::uint8_t>(vData.Kind());
    // A compact cell has no place for a Tag, so a Value with a non-zero one goes to mvSide
    // whatever its kind, even if it is empty.
    if (vData.Tag() == 0) {
        switch (vData.Kind()) {
            case eValueKind::Empty: c = n; return;
            case eValueKind::Int16:
            case eValueKind::Int32: n.lBits = static_cast<std::uint32_t>(vData.AsInt32()); c = n; return;
            case eValueKind::Single: n.lBits = std::bit_cast<std::uint32_t>(vData.AsSingle()); c = n; return;
            case eValueKind::Bool: n.lBits = vData.AsBool() ? 1u : 0u; c = n; return;
            default: break;
        }
    }
    // A cell that had a place of its own keeps it.
    if (c.iKind == kSideKind) {
        // Reusing the slot means that patching the same string or double cell repeatedly does not
        // lengthen mvSide.
        mvSide[c.lBits] = vData;
        return;
    }
    mvSide.push_back(vData);
    n.iKind = kSideKind;
    n.lBits = static_cast<std::uint32_t>(mvSide.size() - 1);
    c = n;
}

// Cells live in chunks of equal size that never move: a long program's store
// grows without copying what it holds, and only touches memory once.
void cByteCode::Widen(std::int32_t lSize) {
    mlSize = lSize;
    // The comparison is <= because index lSize itself belongs to the room. Size 1000 fits in one
    // chunk of 1024 cells, while 1100 needs a second; a size of exactly 1024 would need it too.
    while (static_cast<std::int64_t>(mvChunks.size()) * kChunkCells <= lSize)
        mvChunks.emplace_back(static_cast<std::size_t>(kChunkCells));
}

std::int32_t cByteCode::IstroSize(std::int32_t iOpCode) noexcept {
    if (iOpCode < 0 || iOpCode >= kOpCodeCount) return 0;
    return IstroLength(static_cast<eOpCode>(iOpCode));
}

std::int32_t cByteCode::OpCodeOf(const Value& vCell) noexcept {
    if (!vCell.IsInteger()) return -1;
    std::int32_t l = vCell.AsInt32();
    return l >= 0 && l < kOpCodeCount ? l : -1;
}

void cByteCode::AddData(const Value& vData) {
    // Index 100 still fits the first room; appending at index 101 widens it to 200.
    if (mlLast + 1 > mlSize) Widen(mlSize + kRoomStep);
    ++mlLast;
    Put(mlLast, vData);
}

void cByteCode::AddIstro(std::int32_t iOpCode, std::int32_t lRow) {
    // mlRow starts at 1, so code on row 1 at the start gets no mark. A first instruction on row 3
    // takes cells 0 and 1 for the mark and cell 2 for its opcode.
    if (lRow != mlRow) {
        mlRow = lRow;
        AddData(Value(std::int32_t{IROW}));
        AddData(Value(lRow));
    }
    AddData(Value(iOpCode));
}

// Bypasses AddIstro: it takes no row, adds no mark and leaves mlRow as it was.
void cByteCode::Add_INOp() { AddData(Value(std::int32_t{INOP})); }

void cByteCode::Add_IConst(std::int32_t iType, const Value& vValue, std::int32_t lRow) {
    AddIstro(ICONST, lRow);
    AddData(Value(iType));
    AddData(vValue);
}

void cByteCode::Add_IFrame(std::int32_t lRow) { AddIstro(IFRAME, lRow); }

void cByteCode::Add_IFCall(std::int32_t lAddr, std::int32_t lNPars, std::int32_t lRow) {
    AddIstro(IFCALL, lRow);
    AddData(Value(lAddr));
    // Stored as a 16-bit cell, so lNPars must fit in 16 bits; the cast keeps only the low half.
    AddData(Value(static_cast<std::int16_t>(lNPars)));
}

void cByteCode::Add_IPCall(std::int32_t iIdFunc, std::int32_t lRow) {
    AddIstro(IPCALL, lRow);
    AddData(Value(iIdFunc));
}

void cByteCode::Add_INData(std::int32_t lNumAlloc, std::int32_t lRow) {
    AddIstro(INDATA, lRow);
    AddData(Value(lNumAlloc));
}

void cByteCode::Add_IStore(std::int32_t lOffset, bool bLocal, std::int32_t lRow) {
    AddIstro(ISTORE, lRow);
    AddData(Value(lOffset));
    AddData(Value(bLocal));
}

void cByteCode::Add_IFetch(std::int32_t lOffset, bool bLocal, std::int32_t lRow) {
    AddIstro(IFETCH, lRow);
    AddData(Value(lOffset));
    AddData(Value(bLocal));
}

void cByteCode::Add_IChop(std::int32_t lRow) { AddIstro(ICHOP, lRow); }
void cByteCode::Add_IReturn(std::int32_t lRow) { AddIstro(IRETURN, lRow); }

void cByteCode::Add_IJump(std::int32_t lAddr, std::int32_t lRow) {
    AddIstro(IJUMP, lRow);
    AddData(Value(lAddr));
}

void cByteCode::Add_IEnd(std::int32_t lRow) { AddIstro(IEND, lRow); }

void cByteCode::Add_IBinOp(std::int32_t iOpCode, std::int32_t lRow) {
    AddIstro(IBINOP, lRow);
    AddData(Value(iOpCode));
}

void cByteCode::Add_IUnOp(std::int32_t iOpCode, std::int32_t lRow) {
    AddIstro(IUNOP, lRow);
    AddData(Value(iOpCode));
}

void cByteCode::Add_IPopJF(std::int32_t lAddr, std::int32_t lRow) {
    AddIstro(IPOPJF, lRow);
    AddData(Value(lAddr));
}

Value cByteCode::GetData(std::int32_t idx) const {
    if (!InRoom(idx)) NotPresent("cByteCode.GetData");
    return Cell(idx);
}

Value cByteCode::Data(std::int32_t idx) const {
    if (!InRoom(idx)) NotPresent("cByteCode.GetData");
    return Cell(idx);
}

// Writing does not move mlLast. A cell set at or beyond Count() stays out of the listing and is
// overwritten once appending reaches it.
void cByteCode::SetData(const Value& vData, std::int32_t idx) {
    if (!InRoom(idx)) NotPresent("cByteCode.SetData");
    Put(idx, vData);
}

// Lets a caller pass the Count() it read before calling a builder, whether or not a row mark was
// inserted. If Add_IJump was called at 0 and wrote a mark, the opcode is at 2, so parameter 1
// lands in cell 3. Failures carry the source text below rather than this method's name.
void cByteCode::SetIstroParam(const Value& vData, std::int32_t idx, std::int32_t iOffsetParam) {
    const char* sSource = "cByteCode.SetDataWithDBInfo";
    if (!InRoom(idx)) NotPresent(sSource);
    std::int64_t lAt = idx;
    while (OpCodeOf(Cell(lAt)) == IROW) {
        lAt += IstroLength(IROW);
        // Must come before the loop condition reads the next cell, since Cell does not check the
        // index.
        if (lAt > mlSize) NotPresent(sSource);
    }
    // The target must lie in the room as well, or the store would be written
    // outside its cells.
    lAt += iOffsetParam;
    // The lower bound matters because iOffsetParam may be negative; the 64-bit sum cannot
    // overflow.
    if (lAt < 0 || lAt > mlSize) NotPresent(sSource);
    Put(lAt, vData);
}

std::string cByteCode::OutputIndex(std::int32_t i) const {
    char sPrefix[24];
    std::snprintf(sPrefix, sizeof sPrefix, "%05d: ", static_cast<int>(i));
    std::string s(sPrefix);
    // An index outside the room, or a cell that holds no opcode, yields just the address prefix
    // instead of an error.
    if (!InRoom(i)) return s;
    const std::int32_t op = OpCodeOf(Cell(i));
    if (op < 0) return s;
    const tIstroInfo& oInfo = kIstroTable[static_cast<std::size_t>(op)];
    s += oInfo.sMnemonic;
    for (std::int32_t k = 1; k < oInfo.lLength; ++k) {
        const tOperandInfo& oOperand = oInfo.tOperands[static_cast<std::size_t>(k - 1)];
        const std::int64_t lAt = static_cast<std::int64_t>(i) + k;
        // Operand cells outside the room list as empty: a listing never fails on them.
        const bool bInRoom = lAt <= mlSize;
        s += oOperand.sLabel;
        if (oOperand.eShow == eOperandShow::Flag) s += bInRoom && FlagOf(Cell(lAt)) ? "1" : "0";
        else if (bInRoom) Cell(lAt).AppendText(s);
    }
    return s;
}

void cByteCode::Output(ListBox& lstLog) const {
    lstLog.Clear();
    std::int64_t a = 0;
    // Stops at the last appended cell, not at the end of the room, whose unwritten cells read as
    // empty and would count as unknown instructions.
    while (a <= mlLast) {
        const auto i = static_cast<std::int32_t>(a);
        lstLog.AddItem(OutputIndex(i));
        std::int32_t lLen = IstroSize(OpCodeOf(Cell(i)));
        // A cell without an opcode gives -1 and so length 0, which would keep the loop on the same
        // address forever. Its line has already been added to lstLog when the error is thrown.
        if (lLen == 0) throw cError(kErrGeneral, "cByteCode.Output", "Unknown Instruction");
        a += lLen;
    }
}

// Empty cells and strings count as false, even a string such as "1". A fraction such as 0.5 is
// true, since nothing is rounded.
bool cByteCode::FlagOf(const Value& vCell) noexcept {
    switch (vCell.Kind()) {
        case eValueKind::Bool:
            return vCell.AsBool();
        case eValueKind::Int16:
        case eValueKind::Int32:
            return vCell.AsInt32() != 0;
        case eValueKind::Single:
        case eValueKind::Double: {
            double d = 0;
            vCell.ToDouble(d);
            return d != 0;
        }
        default:
            return false;
    }
}

// Strings are refused even when they spell a number, and lOut is left untouched whenever the
// result is false.
bool cByteCode::OperandOf(const Value& vCell, std::int32_t& lOut) noexcept {
    switch (vCell.Kind()) {
        case eValueKind::Empty:
            lOut = 0;
            return true;
        case eValueKind::Int16:
        case eValueKind::Int32:
            lOut = vCell.AsInt32();
            return true;
        case eValueKind::Bool:
            lOut = vCell.AsBool() ? -1 : 0;
            return true;
        case eValueKind::Single:
        case eValueKind::Double: {
            double d = 0;
            vCell.ToDouble(d);
            // The range test comes first because converting an out-of-range double to an integer
            // is undefined; written as a negation, it also rejects NaN. Then 2.0 passes as 2,
            // while 2.5 truncates to 2, differs and is refused.
            if (!(d >= -2147483648.0 && d <= 2147483647.0) || d != static_cast<double>(static_cast<std::int64_t>(d)))
                return false;
            lOut = static_cast<std::int32_t>(d);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace nbx
