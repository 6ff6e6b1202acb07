// The machine on arbitrary bytecode: random opcodes, operands, jump targets and
// values of every kind (see CellCodec.h). Each program runs through the fast loop
// and by single steps under a step and a stack limit; both must end the same way,
// with a cError or at IEND, never with a crash. The listing of the cells must cope
// with anything as well: it stops with "Unknown Instruction" at a cell that
// holds no opcode.

#include <cstddef>
#include <cstdint>

#include "CellCodec.h"
#include "FuzzSupport.h"
#include "vm/Value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t lSize) {
    using namespace nbx;
    static const bool bInit = [] {
        Value::SetDecimalSeparator('.');
        return true;
    }();
    (void)bInit;
    if (lSize > 16384) return -1;

    const cByteCode oCode = fuzz::DecodeCells(pData, lSize);
    // The listing walks by instruction lengths and may meet a cell that holds no
    // opcode: that is its one error. A line for any single cell always works.
    LineList lst;
    try {
        oCode.Output(lst);
    } catch (const cError& e) {
        if (e.Description() != "Unknown Instruction") throw;
    }
    for (std::int32_t i = 0; i < oCode.Count(); ++i) (void)oCode.OutputIndex(i);
    fuzz::RunBothWaysAndCompare(oCode, {5000, 400});
    return 0;
}
