#pragma once
// The built-in procedures by name, and the mapping of the reserved procedures that
// the resource library declares to the numbers of the machine's built-ins.
//
// kBuiltinNames is the one list of those procedures in the code: the compiler maps
// through it, the workbench colours its names, and a test checks that
// data/nbxres.vb declares exactly these, in this order and with these headers.

#include "compiler/cSymbTableEl.h"
#include "vm/IstroTable.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace nbx {

struct tBuiltinName {
    std::string_view sName;   // lower case, as nbxres.vb declares it
    std::int32_t lId;         // the machine's number for it (operand of IPCALL)
    bool bFunction;           // a Function, which gives a value, or a Sub
    std::int32_t lParams;     // the number of parameters
};

inline constexpr std::array<tBuiltinName, kBuiltinCount> kBuiltinNames = {{
    {"print", kFnPrint, false, 1},
    {"msgbox", kFnMsgBox, false, 1},
    {"clng", kFnCLng, true, 1},
    {"cstr", kFnCStr, true, 1},
    {"inputbox", kFnInputBox, true, 1},
    {"rnd", kFnRnd, true, 0},
}};

// Every built-in of the machine has one name: a short list leaves an empty entry.
constexpr bool NamesEveryBuiltinOnce() {
    for (std::size_t i = 0; i < kBuiltinNames.size(); ++i) {
        if (kBuiltinNames[i].sName.empty() || kBuiltinNames[i].lId < 0 || kBuiltinNames[i].lId >= kBuiltinCount)
            return false;
        for (std::size_t j = 0; j < i; ++j)
            if (kBuiltinNames[j].lId == kBuiltinNames[i].lId || kBuiltinNames[j].sName == kBuiltinNames[i].sName)
                return false;
    }
    return true;
}
static_assert(NamesEveryBuiltinOnce());

class cResSymbols {
public:
    // The built-in number of a reserved entry, by its name in any letter case.
    // Raises kErrGeneral for an entry that is not reserved or has another name.
    std::int32_t GetPFuncCode(const cSymbTableEl& oSymbEl) const;
};

}  // namespace nbx
