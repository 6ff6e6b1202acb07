#pragma once
// Maps the reserved procedures that the resource library declares to the numbers
// of the machine's built-in procedures.

#include "compiler/cSymbTableEl.h"

#include <cstdint>

namespace nbx {

class cResSymbols {
public:
    // The built-in number of a reserved entry, by its name in any letter case.
    // Raises kErrGeneral for an entry that is not reserved or has another name.
    std::int32_t GetPFuncCode(const cSymbTableEl& oSymbEl) const;
};

}  // namespace nbx
