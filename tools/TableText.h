#pragma once
// Display text of a rule of GrammarTables, in the form the engine's Rule::Text shows it,
// its symbols written by the engine's SymbolText. Unlike the engine's, it also shows a
// rule that names no symbol (a damaged file, in the dump).

#include <string>

#include "grammar/GrammarTables.h"

namespace nbx {

class TableText {
public:
    // "<A> ::= x <B>"; symbol indices out of range show as "?".
    static std::string RuleText(const GrammarTables& tables, int rule);
};

}  // namespace nbx
