#pragma once
// What a Func or Sub entry of the symbol table knows about its procedure: its own
// scope (result variable, parameters, locals), its parameter list and the address
// of its entry instruction (-1 for a reserved procedure the machine implements).

#include "compiler/cFuncParam.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nbx {

class cSymbTable;

class cFuncInfos {
public:
    cFuncInfos();

    std::shared_ptr<cFuncParam> AddParam(std::int32_t iParmMod, std::string sParmName);
    std::shared_ptr<cFuncParam> Add(std::shared_ptr<cFuncParam> oParam);

    std::shared_ptr<cSymbTable> oSymbTable;
    std::vector<std::shared_ptr<cFuncParam>> oCollParams;
    std::int32_t lInstrPointer = 0;
};

}  // namespace nbx
