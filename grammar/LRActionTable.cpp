#include "grammar/LRActionTable.h"

#include <algorithm>

namespace nbx {

void LRActionTable::AddItem(std::shared_ptr<Symbol> TheSymbol, std::int32_t Action, std::int16_t Value) {
    mtActions.emplace_back(std::move(TheSymbol), Action, Value);
}

std::int16_t LRActionTable::Count() const {
    return static_cast<std::int16_t>(std::min<std::size_t>(mtActions.size(), INT16_MAX));
}

const LRAction* LRActionTable::Item(std::int32_t Index) const {
    if (Index < 0 || Index >= Count()) return nullptr;
    return &mtActions[static_cast<std::size_t>(Index)];
}

std::int16_t LRActionTable::ActionIndexForSymbol(std::int16_t SymbolIndex) const {
    const std::int16_t n = Count();
    for (std::int16_t i = 0; i < n; ++i) {
        const LRAction& a = mtActions[static_cast<std::size_t>(i)];
        if (a.Symbol() && a.Symbol()->TableIndex() == SymbolIndex) return i;
    }
    return -1;
}

}  // namespace nbx
