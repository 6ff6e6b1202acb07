#pragma once
// The actions of one LALR state, in file order.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "grammar/LRAction.h"

namespace nbx {

class LRActionTable {
public:
    void AddItem(std::shared_ptr<Symbol> TheSymbol, std::int32_t Action, std::int16_t Value);
    // Room for n actions, for a loader that knows how many follow.
    void Reserve(std::size_t n) { mtActions.reserve(n); }
    std::int16_t Count() const {
        return static_cast<std::int16_t>(mtActions.size() < static_cast<std::size_t>(INT16_MAX) ? mtActions.size() : static_cast<std::size_t>(INT16_MAX));
    }
    const LRAction* Item(std::int32_t Index) const {  // nullptr when out of range
        if (Index < 0 || Index >= Count()) return nullptr;
        return &mtActions[static_cast<std::size_t>(Index)];
    }
    // Position of the first action on the symbol with this table index; -1 if none.
    // An action whose symbol is missing never matches, not even index -1.
    std::int16_t ActionIndexForSymbol(std::int16_t SymbolIndex) const {
        if (SymbolIndex < 0) return ScanForSymbol(SymbolIndex);
        if (static_cast<std::size_t>(SymbolIndex) >= mtFirstBySymbol.size()) return -1;
        return mtFirstBySymbol[static_cast<std::size_t>(SymbolIndex)];
    }

private:
    std::int16_t ScanForSymbol(std::int16_t SymbolIndex) const;

    std::vector<LRAction> mtActions;
    // Position of the first action per symbol index (-1: none), so the lookup the
    // driver makes for every token and every goto is constant-time.
    std::vector<std::int16_t> mtFirstBySymbol;
};

}  // namespace nbx
