#pragma once
// Where each instruction of a compiled program lies: its line in the bytecode
// listing and the source row it belongs to. The listing has one line per
// instruction, walked by instruction lengths from address 0; the row of an
// instruction is the operand of the last row mark at or before it (row 1 before
// the first mark), which is how the builders tie code to source.
//
// A row's code can lie in several runs (a procedure's header owns the jump over
// its body and the entry behind it); RowStarts lists where each run begins, the
// places a line breakpoint stops at.

#include <cstdint>
#include <map>
#include <vector>

namespace nbx {

class cByteCode;

class cCodeMap {
public:
    cCodeMap() = default;
    // oEntries: addresses where execution can start anew inside a row, as
    // procedure entries do; each one counts as the start of a run of its row.
    explicit cCodeMap(const cByteCode& oCode, const std::vector<std::int32_t>& tEntries = {});

    // Instructions, i.e. lines of the listing.
    std::int32_t Count() const { return static_cast<std::int32_t>(mtAddress.size()); }
    // Address of listing line lLine, or -1 outside the listing.
    std::int32_t AddressAt(std::int32_t lLine) const;
    // Listing line of the instruction that begins at lAddr, or -1.
    std::int32_t LineOf(std::int32_t lAddr) const;
    // Source row of the instruction that holds the cell lAddr, or 0 outside the code.
    std::int32_t RowOf(std::int32_t lAddr) const;
    // Listing lines of all instructions of row lRow, in address order.
    std::vector<std::int32_t> LinesOfRow(std::int32_t lRow) const;
    // True when an instruction begins at lAddr and starts a run of its row.
    bool IsRowStart(std::int32_t lAddr) const;
    // The addresses where runs of row lRow begin.
    std::vector<std::int32_t> RowStarts(std::int32_t lRow) const;

private:
    std::vector<std::int32_t> mtAddress;  // per listing line
    std::vector<std::int32_t> mtLine;     // per cell: listing line of an instruction start, else -1
    std::vector<std::int32_t> mtRow;      // per cell
    std::vector<bool> mtRowStart;         // per cell
    std::map<std::int32_t, std::vector<std::int32_t>> mtLinesOfRow;
};

}  // namespace nbx
