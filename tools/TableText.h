#pragma once
// Display texts of symbols and rules, in the form the engine shows them (a nonterminal as
// <Name>, a terminal with its special characters quoted, other kinds in parentheses).

#include <string>

#include "tools/GrammarTables.h"

namespace nbx {

class TableText {
public:
    static std::string SymbolText(const std::string& name, int kind);
    // "<A> ::= x <B>"; symbol indices out of range show as "?".
    static std::string RuleText(const GrammarTables& tables, int rule);
};

}  // namespace nbx
