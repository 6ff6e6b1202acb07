#pragma once
// FIRST and FOLLOW sets and the nullable nonterminals of a grammar, as the
// textbook derives them: each by iterating its rules over all productions until
// nothing changes (the Dragon Book's algorithms of section 4.4).
//   nullable(A)  when some rule A ::= X1..Xn has every Xi nullable (n = 0 too);
//   FIRST(A)     holds FIRST(Xi) of each rule A ::= X1..Xn for every i whose
//                X1..X(i-1) are nullable; a terminal's FIRST is itself;
//   FOLLOW(S)    holds the end of file for the start symbol S; for each rule
//                A ::= a B b, FOLLOW(B) holds FIRST(b), and FOLLOW(A) too when
//                b is nullable.

#include <cstdint>
#include <vector>

#include "grammar/GrammarTables.h"

namespace nbx {

struct tGrammarSets {
    std::vector<bool> tNullable;                     // per symbol; false for every terminal
    std::vector<std::vector<std::int32_t>> tFirst;   // per symbol: terminals, ascending
    std::vector<std::vector<std::int32_t>> tFollow;  // per symbol (empty for terminals): terminals, ascending
    std::int32_t lEnd = -1;                          // the end-of-file symbol, -1 when the grammar has none

    // FIRST of a row of symbols, and whether the whole row is nullable.
    std::vector<std::int32_t> FirstOf(const std::vector<std::int32_t>& tSymbols, bool& bNullable) const;
};

// Uses tables.symbols, tables.rules and tables.startSymbol.
tGrammarSets ComputeGrammarSets(const GrammarTables& oTables);

}  // namespace nbx
