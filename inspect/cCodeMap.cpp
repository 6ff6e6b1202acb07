/*
 * Indexes a program's bytecode once, in the constructor, so that the queries are plain lookups.
 * One walk by instruction lengths fills tables per cell, per listing line and per row; an address
 * out of range gets -1, 0 or false instead of a failure.
 */
#include "inspect/cCodeMap.h"

#include "vm/cByteCode.h"

namespace nbx {

cCodeMap::cCodeMap(const cByteCode& oCode, const std::vector<std::int32_t>& tEntries) {
    const std::int32_t lCount = oCode.Count();
    mtLine.assign(static_cast<std::size_t>(lCount), -1);
    mtRow.assign(static_cast<std::size_t>(lCount), 0);
    mtRowStart.assign(static_cast<std::size_t>(lCount), false);
    std::int32_t lRow = 1;
    // Differs from the starting row 1, so that a first instruction without a mark opens a run.
    std::int32_t lPrevRow = 0;
    std::int32_t a = 0;
    while (a < lCount) {
        const std::int32_t op = cByteCode::OpCodeOf(oCode.Data(a));
        const std::int32_t lLen = cByteCode::IstroSize(op);
        // The listing stops at a cell that holds no opcode; so does the map.
        if (lLen == 0) break;
        // The row changes before the mark itself is entered, so a mark belongs to the row it
        // announces and the run begins at the mark.
        if (op == IROW && a + 1 < lCount) {
            std::int32_t lMark = 0;
            if (cByteCode::OperandOf(oCode.Data(a + 1), lMark)) lRow = lMark;
        }
        const auto i = static_cast<std::size_t>(a);
        mtLine[i] = Count();
        mtRowStart[i] = lRow != lPrevRow;
        mtLinesOfRow[lRow].push_back(Count());
        mtAddress.push_back(a);
        // Operand cells get the row too, but keep -1 in mtLine: an instruction of length 2 at
        // address 4 sets the row of 4 and 5, and a line for 4 only.
        for (std::int32_t c = a; c < a + lLen && c < lCount; ++c) mtRow[static_cast<std::size_t>(c)] = lRow;
        lPrevRow = lRow;
        a += lLen;
    }
    // An entry where no instruction begins is ignored; the same test keeps the index in range.
    for (const std::int32_t lEntry : tEntries)
        if (LineOf(lEntry) >= 0) mtRowStart[static_cast<std::size_t>(lEntry)] = true;
}

std::int32_t cCodeMap::AddressAt(std::int32_t lLine) const {
    if (lLine < 0 || lLine >= Count()) return -1;
    return mtAddress[static_cast<std::size_t>(lLine)];
}

std::int32_t cCodeMap::LineOf(std::int32_t lAddr) const {
    if (lAddr < 0 || lAddr >= static_cast<std::int32_t>(mtLine.size())) return -1;
    return mtLine[static_cast<std::size_t>(lAddr)];
}

std::int32_t cCodeMap::RowOf(std::int32_t lAddr) const {
    if (lAddr < 0 || lAddr >= static_cast<std::int32_t>(mtRow.size())) return 0;
    return mtRow[static_cast<std::size_t>(lAddr)];
}

std::vector<std::int32_t> cCodeMap::LinesOfRow(std::int32_t lRow) const {
    const auto it = mtLinesOfRow.find(lRow);
    return it == mtLinesOfRow.end() ? std::vector<std::int32_t>() : it->second;
}

bool cCodeMap::IsRowStart(std::int32_t lAddr) const {
    // LineOf goes first because it also checks the bounds for mtRowStart.
    return LineOf(lAddr) >= 0 && mtRowStart[static_cast<std::size_t>(lAddr)];
}

std::vector<std::int32_t> cCodeMap::RowStarts(std::int32_t lRow) const {
    std::vector<std::int32_t> tStarts;
    for (const std::int32_t lLine : LinesOfRow(lRow)) {
        const std::int32_t lAddr = AddressAt(lLine);
        if (IsRowStart(lAddr)) tStarts.push_back(lAddr);
    }
    return tStarts;
}

}  // namespace nbx
