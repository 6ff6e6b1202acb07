#pragma once

#include <cstdint>
#include <memory>

#include "grammar/Symbol.h"

namespace nbx {

enum LRActionCode : std::int32_t {
    kActionShift = 1,   // Value: state to enter
    kActionReduce = 2,  // Value: rule index
    kActionGoto = 3,    // Value: state to enter after a reduction (nonterminals only)
    kActionAccept = 4,
};

// One action of an LALR state, on a lookahead terminal or (goto) a nonterminal.
class LRAction {
public:
    std::int32_t Action = 0;  // an LRActionCode; anything else only in a malformed table
    std::int16_t Value = 0;

    LRAction() = default;
    LRAction(std::shared_ptr<nbx::Symbol> TheSymbol, std::int32_t lAction, std::int16_t iValue)
        : Action(lAction), Value(iValue), mpSymbol(std::move(TheSymbol)) {}

    const std::shared_ptr<nbx::Symbol>& Symbol() const { return mpSymbol; }
    void SetSymbol(std::shared_ptr<nbx::Symbol> TheSymbol) { mpSymbol = std::move(TheSymbol); }
    // The symbol's TableIndex; -1 when a malformed table left the symbol empty.
    std::int16_t SymbolIndex() const { return mpSymbol ? mpSymbol->TableIndex() : std::int16_t{-1}; }

private:
    std::shared_ptr<nbx::Symbol> mpSymbol;
};

}  // namespace nbx
