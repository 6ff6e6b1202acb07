/*
 * Spells a grammar rule out as text and tests whether it is a bare A ::= B rule.
 */
#include "grammar/Rule.h"

#include <algorithm>

namespace nbx {

std::string Rule::Text() const {
    std::string sRight;
    for (std::int32_t i = 0; i < mtSymbols.Count(); ++i) {
        const Symbol* pSymbol = mtSymbols.Get(i);
        if (pSymbol != nullptr) sRight += pSymbol->Text();
        // Every slot adds a separator, even a missing symbol, and the loop below strips those at
        // the end.
        sRight += ' ';
    }
    while (!sRight.empty() && sRight.back() == ' ') sRight.pop_back();
    const std::string sLeft = mpNonterminal ? mpNonterminal->Name() : std::string();
    return "<" + sLeft + "> ::= " + sRight;
}

bool Rule::ContainsOneNonterminal() const {
    const Symbol* pOnly = mtSymbols.Get(0);
    return mtSymbols.Count() == 1 && pOnly != nullptr && pOnly->Kind() == kSymbolNonterminal;
}

}  // namespace nbx
