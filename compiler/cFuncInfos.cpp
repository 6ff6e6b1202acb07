#include "compiler/cFuncInfos.h"

#include "compiler/cSymbTable.h"

namespace nbx {

cFuncInfos::cFuncInfos() : oSymbTable(std::make_shared<cSymbTable>()) {}

std::shared_ptr<cFuncParam> cFuncInfos::AddParam(std::int32_t iParmMod, std::string sParmName) {
    auto oParam = std::make_shared<cFuncParam>();
    oParam->iParmMod = iParmMod;
    oParam->sParmName = std::move(sParmName);
    return Add(std::move(oParam));
}

// Parameters are never refused: a repeated name still counts for the calls.
std::shared_ptr<cFuncParam> cFuncInfos::Add(std::shared_ptr<cFuncParam> oParam) {
    oCollParams.push_back(oParam);
    return oParam;
}

}  // namespace nbx
