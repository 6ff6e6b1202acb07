#pragma once
// One production of the grammar. Its TableIndex is the rule number the compiler
// dispatches on.

#include <cstdint>
#include <memory>
#include <string>

#include "grammar/ObjectArray.h"
#include "grammar/Symbol.h"

namespace nbx {

class Rule {
public:
    Rule() = default;
    Rule(std::int16_t TableIndex, std::shared_ptr<Symbol> RuleNonterminal)
        : miTableIndex(TableIndex), mpNonterminal(std::move(RuleNonterminal)) {}

    std::int16_t TableIndex() const { return miTableIndex; }
    // Empty only in a malformed table whose rule names a missing symbol.
    const std::shared_ptr<Symbol>& RuleNonterminal() const { return mpNonterminal; }
    std::int16_t SymbolCount() const {
        return static_cast<std::int16_t>(mtSymbols.Count() < INT16_MAX ? mtSymbols.Count() : INT16_MAX);
    }
    // Right-hand-side symbol Index, left to right; empty when out of range.
    const std::shared_ptr<Symbol>& Symbols(std::int16_t Index) const { return mtSymbols.Member(Index); }

    // "<List> ::= <Item> ',' <List>"; an empty rule ends in " ::= ".
    std::string Text() const;

    void AddSymbol(std::shared_ptr<Symbol> TheSymbol) { mtSymbols.Add(std::move(TheSymbol)); }
    // A rule A ::= B with B a nonterminal, which the parse driver can trim.
    bool ContainsOneNonterminal() const;

private:
    std::int16_t miTableIndex = -1;
    std::shared_ptr<Symbol> mpNonterminal;
    ObjectArray<Symbol> mtSymbols;
};

}  // namespace nbx
