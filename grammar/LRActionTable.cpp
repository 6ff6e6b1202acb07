/*
 * Appends actions to one LALR state and records each symbol's first position as it goes, leaving a
 * linear search only for negative indices.
 */
#include "grammar/LRActionTable.h"

#include <algorithm>

namespace nbx {

void LRActionTable::AddItem(std::shared_ptr<Symbol> TheSymbol, std::int32_t Action, std::int16_t Value) {
    // Read before the move below, which leaves TheSymbol empty.
    const std::int16_t iSymbol = TheSymbol ? TheSymbol->TableIndex() : std::int16_t{-1};
    mtActions.emplace_back(std::move(TheSymbol), Action, Value);
    // The action is stored even when not indexed; position 32,766 is the last one indexed,
    // matching the cap in Count().
    if (iSymbol < 0 || mtActions.size() > static_cast<std::size_t>(INT16_MAX)) return;
    if (mtFirstBySymbol.size() <= static_cast<std::size_t>(iSymbol)) {
        mtFirstBySymbol.resize(static_cast<std::size_t>(iSymbol) + 1, -1);
    }
    std::int16_t& iFirst = mtFirstBySymbol[static_cast<std::size_t>(iSymbol)];
    // A later action on the same symbol leaves the first position standing.
    if (iFirst == -1) iFirst = static_cast<std::int16_t>(mtActions.size() - 1);
}

// Negative indices come only from symbols made outside a table; they are searched.
std::int16_t LRActionTable::ScanForSymbol(std::int16_t SymbolIndex) const {
    const std::int16_t n = Count();
    for (std::int16_t i = 0; i < n; ++i) {
        const LRAction& a = mtActions[static_cast<std::size_t>(i)];
        if (a.Symbol() && a.Symbol()->TableIndex() == SymbolIndex) return i;
    }
    return -1;
}

}  // namespace nbx
