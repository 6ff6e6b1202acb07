#pragma once
// One compiled program: a flat sequence of cells, each holding a Value. An
// instruction is an opcode cell followed by its operand cells (see IstroTable.h);
// an address is a cell index from 0. The builders append instructions and insert
// an IROW row mark first whenever the source row changes, so the machine always
// knows which source row is running.
//
// The room (mlSize) starts at indices 0..100 and grows by 100; cells that were
// never written read as empty. Reads and writes outside the room fail with
// "Instruction Not Present".

#include <cstdint>
#include <string>
#include <vector>

#include "common/Host.h"
#include "vm/CellChunkAllocator.h"
#include "vm/IstroTable.h"
#include "vm/Value.h"

namespace nbx {

class cByteCode {
public:
    cByteCode();

    // Builders: each appends one instruction, preceded by a row mark when lRow
    // differs from the row of the last mark (row 1 before the first).
    void Add_INOp();
    void Add_IConst(std::int32_t iType, const Value& vValue, std::int32_t lRow);
    void Add_IFrame(std::int32_t lRow);
    void Add_IFCall(std::int32_t lAddr, std::int32_t lNPars, std::int32_t lRow);
    void Add_IPCall(std::int32_t iIdFunc, std::int32_t lRow);
    void Add_INData(std::int32_t lNumAlloc, std::int32_t lRow);
    void Add_IStore(std::int32_t lOffset, bool bLocal, std::int32_t lRow);
    void Add_IFetch(std::int32_t lOffset, bool bLocal, std::int32_t lRow);
    void Add_IChop(std::int32_t lRow);
    void Add_IReturn(std::int32_t lRow);
    void Add_IJump(std::int32_t lAddr, std::int32_t lRow);
    void Add_IEnd(std::int32_t lRow);
    void Add_IBinOp(std::int32_t iOpCode, std::int32_t lRow);
    void Add_IUnOp(std::int32_t iOpCode, std::int32_t lRow);
    void Add_IPopJF(std::int32_t lAddr, std::int32_t lRow);

    // Cells written so far; also the address the next appended cell takes.
    std::int32_t Count() const noexcept { return mlLast + 1; }
    // Upper index of the room (100, 200, ...).
    std::int32_t Size() const noexcept { return mlSize; }
    // Row of the most recent row mark.
    std::int32_t Row() const noexcept { return mlRow; }

    Value GetData(std::int32_t idx) const;
    // The same as GetData (a cell is rebuilt from its compact form either way).
    Value Data(std::int32_t idx) const;
    void SetData(const Value& vData, std::int32_t idx);
    // Overwrites operand iOffsetParam (1 = first operand cell) of the instruction
    // appended at idx, stepping over row marks at idx.
    void SetIstroParam(const Value& vData, std::int32_t idx, std::int32_t iOffsetParam);

    // The listing: one line per instruction, row marks included.
    void Output(ListBox& lstLog) const;
    std::string OutputIndex(std::int32_t i) const;

    // Length in cells of an instruction, or 0 for a code that is not an opcode.
    static std::int32_t IstroSize(std::int32_t iOpCode) noexcept;
    // The opcode held by a cell, or -1 when the cell holds no opcode (only a 16- or
    // 32-bit integer below kOpCodeCount is one).
    static std::int32_t OpCodeOf(const Value& vCell) noexcept;
    // An operand cell read as a 32-bit integer: integers as they are, empty 0,
    // booleans -1/0, floating values only when whole and in range; false otherwise.
    static bool OperandOf(const Value& vCell, std::int32_t& lOut) noexcept;
    // The local flag of ISTORE/IFETCH: True, or any non-zero number.
    static bool FlagOf(const Value& vCell) noexcept;

private:
    void AddData(const Value& vData);
    void AddIstro(std::int32_t iOpCode, std::int32_t lRow);
    bool InRoom(std::int32_t idx) const noexcept { return idx >= 0 && idx <= mlSize; }

    static constexpr std::int32_t kChunkBits = 10;
    static constexpr std::int32_t kChunkCells = 1 << kChunkBits;
    // Sets the room's upper index to lSize, adding chunks as needed.
    void Widen(std::int32_t lSize);
    // A cell in 8 bytes instead of a Value's 16: almost every cell is an opcode, a
    // small operand or a flag, and a long program's store is most of its memory.
    // Integers, singles, booleans and empty cells are held in the cell; doubles,
    // strings and anything with a Tag live in mvSide, the cell holding their index.
    struct tCell {
        std::uint32_t lBits = 0;
        std::uint8_t iKind = 0;  // eValueKind, or kSideKind
        std::uint8_t aUnused[3] = {};
    };
    static_assert(sizeof(tCell) == 8);
    static constexpr std::uint8_t kSideKind = 0xFF;
    const tCell& CellAt(std::int64_t idx) const {
        return mvChunks[static_cast<std::size_t>(idx >> kChunkBits)][static_cast<std::size_t>(idx & (kChunkCells - 1))];
    }
    Value Cell(std::int64_t idx) const;
    void Put(std::int64_t idx, const Value& vData);

    std::vector<std::vector<tCell, CellChunkAllocator<tCell>>> mvChunks;  // cells 0..mlSize and beyond, never read past mlSize
    std::vector<Value> mvSide;
    std::int32_t mlLast = -1;
    std::int32_t mlSize = 100;
    std::int32_t mlRow = 1;
};

}  // namespace nbx
