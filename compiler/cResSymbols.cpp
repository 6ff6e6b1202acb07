/*
 * Maps a reserved scope entry to its built-in number; the name is folded to lower case first,
 * since kBuiltinNames holds lower-case names and the comparison is exact.
 */
#include "compiler/cResSymbols.h"

#include "common/cError.h"
#include "compiler/cSymbTable.h"

namespace nbx {

std::int32_t cResSymbols::GetPFuncCode(const cSymbTableEl& oSymbEl) const {
    if (oSymbEl.iAccMod != kAccReserved)
        throw cError(kErrGeneral, "cPFunc.GetPFuncCode", "This is not a Reserved Symbol");
    const std::string sName = LowerName(oSymbEl.sName);
    for (const tBuiltinName& b : kBuiltinNames)
        if (sName == b.sName) return b.lId;
    throw cError(kErrGeneral, "cPFunc.GetPFuncCode", "Unknown Reserved Symbol");
}

}  // namespace nbx
