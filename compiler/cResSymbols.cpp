#include "compiler/cResSymbols.h"

#include "common/cError.h"
#include "compiler/cSymbTable.h"

#include <array>
#include <string_view>

namespace nbx {

std::int32_t cResSymbols::GetPFuncCode(const cSymbTableEl& oSymbEl) const {
    if (oSymbEl.iAccMod != kAccReserved)
        throw cError(kErrGeneral, "cPFunc.GetPFuncCode", "This is not a Reserved Symbol");
    // Index = built-in number.
    static constexpr std::array<std::string_view, 6> kNames = {"print", "msgbox", "clng",
                                                               "cstr",  "inputbox", "rnd"};
    const std::string sName = LowerName(oSymbEl.sName);
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (sName == kNames[i]) return static_cast<std::int32_t>(i);
    throw cError(kErrGeneral, "cPFunc.GetPFuncCode", "Unknown Reserved Symbol");
}

}  // namespace nbx
